// The clock-trigger mixin and the ClockTrigger block.
#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "core/trigger.h"

namespace Sgl {

Clock_trigger::Clock_trigger()
    : SignalActivatedClock(nullptr), SignalActivatedClock_NoOfCycles(1), MasterClockIndex(0) {}

Clock_trigger::~Clock_trigger() = default;

Clock_trigger_ptr Clock_trigger::GetPointer2ClockTrigger() {
  return SignalActivatedClock != nullptr ? this : nullptr;
}

namespace u {

ClockTrigger::ClockTrigger(Clock_ptr ParentClock, Clock_ptr SignalActivatedClock_in,
                           int NoOfCycles) {
  const char* const where = "Sgl::u::ClockTrigger::ClockTrigger";
  SetName("ClockTrigger");
  SetNoOfInputs(1, false);
  DefineInput("act", 0);
  SetNoOfOutputs(0, true);
  ClockGroups.AddInputs2Group("all", 0, 0);

  if (ParentClock == nullptr) {
    LogError(where) << "ParentClock is NULL" << std::endl;
    return;
  }
  if (SignalActivatedClock_in == nullptr) {
    LogError(where) << "SignalActivatedClock is NULL" << std::endl;
    return;
  }
  // A clock of the triggering domain would re-enter that domain's running Execute.
  if (SignalActivatedClock_in->GetMasterClockIndex() == ParentClock->GetMasterClockIndex()) {
    LogError(where) << "SignalActivatedClock belongs to the clock domain of ParentClock"
                    << std::endl;
    return;
  }
  if (NoOfCycles < 1)
    LogInfo(where)
        << "NoOfCycles <= 0 - \"act\" signal determines number of cycles of activated clock"
        << std::endl;
  MasterClockIndex = ParentClock->GetMasterClockIndex();
  SignalActivatedClock = SignalActivatedClock_in;
  SignalActivatedClock_NoOfCycles = NoOfCycles;
  Execute_ptr =
      NoOfCycles <= 0 ? &ClockTrigger::InputExecute_multivalue : &ClockTrigger::InputExecute;
}

ClockTrigger::~ClockTrigger() = default;

Clock_trigger_ptr ClockTrigger::Convert2ClockTrigger() { return GetPointer2ClockTrigger(); }

void ClockTrigger::Request(ClockTrigger* self, uint64_t cycles) {
  Clock_ptr act_clock = self->InputClocks[0];
  if (act_clock == nullptr) {
    // The producer of "act" has no clock: the domain cannot be checked.
    LogError("Sgl::u::ClockTrigger::Execute") << "Input \"act\" has no clock" << std::endl;
  } else if (act_clock->GetMasterClockIndex() != self->MasterClockIndex) {
    LogError("Sgl::u::ClockTrigger::Execute")
        << "Declared MasterClock and actual MasterClock are different" << std::endl;
  }
  Clock::AddSignalActivatedClock(self->MasterClockIndex, self->SignalActivatedClock, cycles);
}

void ClockTrigger::InputExecute(INPUT_EXECUTE_ARGS) {
  if (!(value > 0)) return;
  auto* self = static_cast<ClockTrigger*>(block);
  Request(self, static_cast<uint64_t>(self->SignalActivatedClock_NoOfCycles));
}

void ClockTrigger::InputExecute_multivalue(INPUT_EXECUTE_ARGS) {
  if (!(value > 0)) return;
  auto* self = static_cast<ClockTrigger*>(block);
  const double rounded = 0.5 + static_cast<double>(value);
  // Below one cycle there is nothing to run (a count of 0 would never end); a count beyond
  // the 64-bit range (or infinity) cannot be converted.
  if (rounded < 1.0) return;
  if (!(rounded < 18446744073709551616.0)) {
    LogError("Sgl::u::ClockTrigger::Execute")
        << "Number of cycles out of range (" << value << ")" << std::endl;
    return;
  }
  Request(self, static_cast<uint64_t>(rounded));
}

}  // namespace u
}  // namespace Sgl
