// Delay blocks.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

// Delay line that breaks feedback loops: its output side is a source of its own clock, so it
// emits what it received `delay` cycles earlier without waiting for its input. Each of its
// lines has its own delay line of the same length.
class LoopDelay final : public Sgl::Block, public Sgl::Source {
 public:
  LoopDelay(Sgl::Clock_ptr ParentClock, unsigned int delay, unsigned int inputs_no);
  ~LoopDelay() override;

  // Preloads the delay line of the named input; state_buffer[0] is emitted first.
  bool SetState(const std::string& InputName, unsigned int size, Sgl::Float_ptr state_buffer);
  bool SetState(const std::string& InputName, Sgl::Float state_buffer_value);

 private:
  uint32_t* Delay;
  Sgl::Float** State;
  bool* IsOutputProcessed;
  bool* IsInputProcessed;
  Sgl::Float* tempInput;

  // Drops the oldest sample of line k and appends `value` as the newest.
  void ShiftIn(unsigned k, Sgl::Float value);

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static void InputExecute_multi(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_multi(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
