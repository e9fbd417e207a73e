// The sleep hook: the sleep object of the process, Sgl::f::Sleep and Sgl::f::SetSleepFunction.
#include "io/Sgl_sleep.h"

#include <time.h>

// Built before the sound-object registry and the log (see dbg/Sgl_setup.h).
Sgli_ExternalSleep Sglo_SleepObject SGL_INIT_PRIORITY(SGL_INIT_PRIO_SLEEP);

void Sgli_ExternalSleep::Sleep(uint32_t time) {
  if (tmp_external_function != nullptr) {
    tmp_external_function(time);
    return;
  }
  struct timespec request;
  request.tv_sec = time / 1000;
  request.tv_nsec = static_cast<long>(time % 1000) * 1000000L;
  // A sleep cut short by a signal is not resumed.
  (void)nanosleep(&request, nullptr);
}

namespace Sgl {
namespace f {

void SetSleepFunction(ExternalSleep_ptr new_function) {
  Sglo_SleepObject.tmp_external_function = new_function;
}

void Sleep(uint32_t time) { Sglo_SleepObject.Sleep(time); }

}  // namespace f
}  // namespace Sgl
