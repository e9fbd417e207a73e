// Replaceable sleep hook through which the scheduler and the sound driver wait.
#pragma once

#include "Sgl_types.h"

// Holder of the installed hook.
class Sgli_ExternalSleep {
 public:
  Sgl::ExternalSleep_ptr tmp_external_function;

  Sgli_ExternalSleep() : tmp_external_function(nullptr) {}
  // Calls the hook, or sleeps `time` milliseconds when none is installed.
  void Sleep(uint32_t time);
};

extern Sgli_ExternalSleep Sglo_SleepObject;

namespace Sgl {
namespace f {
// Installs the sleep hook; nullptr restores the plain sleep.
void SetSleepFunction(ExternalSleep_ptr new_function);
// Waits `time` milliseconds through the hook or the plain sleep.
void Sleep(uint32_t time);
}  // namespace f
}  // namespace Sgl
