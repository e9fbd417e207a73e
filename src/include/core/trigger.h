// Signal-activated clocks: a block in one domain starts a number of cycles of a clock in another
// domain; the cycles run inside the triggering instant (see Sgl::Clock::Execute).
#pragma once

#include "core/component.h"

namespace Sgl {

// Mixin of every component that starts a signal-activated clock.
class Clock_trigger {
  friend class Clock;      // the clock lists follow the triggered domains
  friend class Component;  // the diagram attributes colour a trigger by its triggered domain

 public:
  Clock_trigger();
  virtual ~Clock_trigger();

  // The mixin when it starts a clock, else null: a component reports itself as a trigger only
  // when it really starts one.
  Clock_trigger_ptr GetPointer2ClockTrigger();

 protected:
  Clock_ptr SignalActivatedClock;           // the clock to start; null when none
  int32_t SignalActivatedClock_NoOfCycles;  // cycles per request
  uint32_t MasterClockIndex;                // domain whose queue receives the requests
};

namespace u {

// Starts SignalActivatedClock whenever its "act" input receives a positive sample.
class ClockTrigger : public Sgl::Block, public Sgl::Clock_trigger {
 public:
  // ParentClock: the clock of the "act" samples. NoOfCycles: cycles per request, or a value
  // <= 0 to take the count from each sample (rounded half up).
  ClockTrigger(Clock_ptr ParentClock, Clock_ptr SignalActivatedClock, int NoOfCycles);
  ~ClockTrigger() override;

  Clock_trigger_ptr Convert2ClockTrigger() override;

 private:
  static void InputExecute(INPUT_EXECUTE_ARGS);
  static void InputExecute_multivalue(INPUT_EXECUTE_ARGS);
  // The request of one sample, after the domain check.
  static void Request(ClockTrigger* self, uint64_t cycles);
};

}  // namespace u
}  // namespace Sgl
