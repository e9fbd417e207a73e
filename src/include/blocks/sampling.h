// Plain delay, sample selection on an activation signal, and hold between clocks.
#pragma once

#include <cstdint>
#include <vector>

#include "Sgl_types.h"
#include "core/component.h"
#include "core/trigger.h"

namespace Sgl {
namespace u {

// Delays each of its lines by the same number of samples; each arriving sample emits the one
// that arrived `delay` samples earlier on the same line (0.0 at first). It emits within the
// call that delivered the sample, so it cannot break a feedback loop.
class Delay final : public Sgl::Block {
 public:
  Delay(unsigned int delay_in, unsigned int InputsNo, bool IsBufferCyclic);
  ~Delay() override;

  // Most samples (lines times delay) the buffers may hold.
  static constexpr uint64_t MaxBufferedSamples = Sgl::MaxTableValues;

 private:
  uint32_t delay;
  // Line k's buffer is entries k*delay .. (k+1)*delay-1.
  std::vector<Sgl::Float> State;
  std::vector<uint32_t> index;

  static void InputExecute_D0(INPUT_EXECUTE_ARGS);
  static void InputExecute_D1(INPUT_EXECUTE_ARGS);
  static void InputExecute(INPUT_EXECUTE_ARGS);
  static void InputExecute_with_cyclic_buffer(INPUT_EXECUTE_ARGS);
  static void InputExecute_D0_multi(INPUT_EXECUTE_ARGS);
  static void InputExecute_D1_multi(INPUT_EXECUTE_ARGS);
  static void InputExecute_multi(INPUT_EXECUTE_ARGS);
  static void InputExecute_with_cyclic_buffer_multi(INPUT_EXECUTE_ARGS);
};

// Passes complete input sets on selectively: as a gate (no output clock) when "act" is
// positive; as a latch, emitting the latest set on every cycle of its output clock; or
// triggered, starting its output clock for one cycle per set whose "act" is positive.
class SampleSelector final : public Sgl::Block, public Sgl::Source, public Sgl::Clock_trigger {
 public:
  SampleSelector(Sgl::Clock_ptr ParentClock, Sgl::Clock_ptr OutputClock, bool ActivateOutputClock,
                 int NumberOfInputs);
  SampleSelector(Sgl::Clock_ptr ParentClock, int NumberOfInputs);
  ~SampleSelector() override;

  Sgl::Clock_trigger_ptr Convert2ClockTrigger() override;
  void Notify(Sgl::Clock_ptr clock) override;

 private:
  std::vector<Sgl::Float> State;
  bool SamplesReady;

  void Init(Sgl::Clock_ptr ParentClock, Sgl::Clock_ptr OutputClock, bool ActivateOutputClock,
            unsigned NumberOfInputs);

  static void InputExecute_without_source_output(INPUT_EXECUTE_ARGS);
  static void InputExecute(INPUT_EXECUTE_ARGS);
  static void InputExecute_with_Activation(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

// Hands complete input sets from InputClock to OutputClock (usually of another domain): every
// output cycle emits the latest set, or with UseZeros the latest set once and zeros after it.
class Hold final : public Sgl::Block, public Sgl::Source {
 public:
  Hold(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock, bool UseZeros,
       unsigned int NumberOfInputs);
  ~Hold() override;

  void Notify(Sgl::Clock_ptr clock) override;

 private:
  // The two buffers swap roles when a set is complete; neither is copied.
  std::vector<Sgl::Float> currentState;
  std::vector<Sgl::Float> newState;
  bool SamplesReady;
  bool IsHold;
  Sgl::Clock_ptr my_clock;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
