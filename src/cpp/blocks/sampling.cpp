// Plain delay, sample selector and hold.
#include "blocks/sampling.h"

#include <cstring>
#include <new>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

using kit::Numbered;

namespace {

// "<stem>.re" on line 0 and, with two lines or more, "<stem>.im" on line 1; then "<stem><k>"
// on line k-1; last "<stem>" over all lines.
kit::PortList LinePorts(const std::string& stem, unsigned lines) {
  kit::PortList ports{{stem + ".re", 0, 1}};
  if (lines > 1) ports.push_back({stem + ".im", 1, 1});
  kit::AddNumberedWithAll(ports, stem, lines, false, false);
  return ports;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Delay

Delay::Delay(unsigned int delay_in, unsigned int InputsNo, bool IsBufferCyclic) {
  SetName(IsBufferCyclic ? "Delay(cyclic)" : "Delay", false);
  // A line count that does not fit, or one of zero, falls back to a single line, so the code below
  // can rely on at least one line with its own state and output.
  if (!kit::LinesFit("Sgl::u::Delay::Delay", InputsNo, 1)) InputsNo = 1;
  if (InputsNo == 0) InputsNo = 1;
  Sgl::Component::SetNoOfOutputs(InputsNo, true);
  Sgl::Block::SetNoOfInputs(InputsNo, false);
  kit::DefineInputs(*this, LinePorts("in", InputsNo));
  kit::DefineOutputs(*this, LinePorts("out", InputsNo));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  delay = delay_in;
  // A delay of zero needs no memory: State and index stay empty, and the routines chosen for it
  // below never touch them.
  if (delay != 0) {
    // A length such as a negative number converted to unsigned would end the program with an
    // allocation failure; such a block passes its samples through instead.
    bool allocated = static_cast<uint64_t>(delay) * InputsNo <= MaxBufferedSamples;
    if (allocated) {
      try {
        State.assign(static_cast<size_t>(delay) * InputsNo, 0.0f);
        index.assign(InputsNo, 0);
      } catch (const std::bad_alloc&) {
        // Memory can run out even below the limit tested above, so an exception is turned into the
        // same fallback as a length that is too large.
        allocated = false;
      }
    }
    if (!allocated) {
      Sgl::LogError("Sgl::u::Delay::Delay")
          << "buffers of " << InputsNo << " x " << delay_in
          << " samples cannot be allocated - samples are passed through without delay" << std::endl;
      // State may already have its memory when the assignment of index fails, so both are emptied.
      // Setting delay to 0 is what makes the selection below take the pass-through routines.
      State.clear();
      State.shrink_to_fit();
      index.clear();
      delay = 0;
    }
  }

  const bool one = InputsNo == 1;
  // Tests the member delay, not delay_in, because the fallback above may have set it to 0. A delay
  // of 1 or 0 has its own routine whatever IsBufferCyclic says; the shifting and cyclic routines
  // therefore run with a delay of 2 or more only.
  if (delay == 1)
    Execute_ptr = one ? InputExecute_D1 : InputExecute_D1_multi;
  else if (delay == 0)
    Execute_ptr = one ? InputExecute_D0 : InputExecute_D0_multi;
  else if (IsBufferCyclic)
    Execute_ptr = one ? InputExecute_with_cyclic_buffer : InputExecute_with_cyclic_buffer_multi;
  else
    Execute_ptr = one ? InputExecute : InputExecute_multi;
}

Delay::~Delay() = default;

void Delay::InputExecute_D0(INPUT_EXECUTE_ARGS) {
  static_cast<Delay*>(block)->EmitSample(0, value);
}

void Delay::InputExecute_D0_multi(INPUT_EXECUTE_ARGS) {
  static_cast<Delay*>(block)->EmitSample(InputNo, value);
}

void Delay::InputExecute_D1(INPUT_EXECUTE_ARGS) {
  Delay* self = static_cast<Delay*>(block);
  Sgl::Float* line = self->State.data();
  // The stored sample is the previous input, so it has to go out before the new value replaces it.
  // Inputs 5, 6, 7 give outputs 0, 5, 6.
  self->EmitSample(0, line[0]);
  line[0] = value;
}

void Delay::InputExecute_D1_multi(INPUT_EXECUTE_ARGS) {
  Delay* self = static_cast<Delay*>(block);
  // With a delay of 1 each line owns exactly one entry, so the input number is the offset itself.
  Sgl::Float* line = self->State.data() + InputNo;
  self->EmitSample(InputNo, line[0]);
  line[0] = value;
}

namespace {

// Drops the oldest sample (entry 0) and appends `value` as the newest.
inline void ShiftLine(Sgl::Float* line, uint32_t d, Sgl::Float value) {
  // Source and destination overlap by all but one entry, which memcpy does not allow. The cost
  // grows with the delay: each input moves d - 1 values, while the cyclic routines move none.
  std::memmove(line, line + 1, (d - 1) * sizeof(Sgl::Float));
  line[d - 1] = value;
}

}  // namespace

// In every variant the emission comes before the store.
void Delay::InputExecute(INPUT_EXECUTE_ARGS) {
  Delay* self = static_cast<Delay*>(block);
  Sgl::Float* line = self->State.data();
  // Entry 0 is the oldest sample of the line, received `delay` inputs ago.
  self->EmitSample(0, line[0]);
  ShiftLine(line, self->delay, value);
}

void Delay::InputExecute_multi(INPUT_EXECUTE_ARGS) {
  Delay* self = static_cast<Delay*>(block);
  // The factor is widened before the multiplication so that the offset is computed in size_t
  // rather than in 32 bits.
  Sgl::Float* line = self->State.data() + static_cast<size_t>(InputNo) * self->delay;
  self->EmitSample(InputNo, line[0]);
  ShiftLine(line, self->delay, value);
}

void Delay::InputExecute_with_cyclic_buffer(INPUT_EXECUTE_ARGS) {
  Delay* self = static_cast<Delay*>(block);
  // A reference, so the update at the end moves the stored position. It marks the oldest sample,
  // which is emitted and then overwritten by the newest. With a delay of 3 the position runs 0, 1,
  // 2, 0, and the fourth input emits the first one.
  uint32_t& pos = self->index[0];
  Sgl::Float* line = self->State.data();
  self->EmitSample(0, line[pos]);
  line[pos] = value;
  // The comparison keeps the position below delay for any length, not just for powers of two.
  pos = (pos + 1 == self->delay) ? 0 : pos + 1;
}

void Delay::InputExecute_with_cyclic_buffer_multi(INPUT_EXECUTE_ARGS) {
  Delay* self = static_cast<Delay*>(block);
  // Every line has a position of its own, so one line may receive samples more often than another
  // without disturbing it.
  uint32_t& pos = self->index[InputNo];
  Sgl::Float* line = self->State.data() + static_cast<size_t>(InputNo) * self->delay;
  self->EmitSample(InputNo, line[pos]);
  line[pos] = value;
  pos = (pos + 1 == self->delay) ? 0 : pos + 1;
}

// ---------------------------------------------------------------------------------------------
// SampleSelector

SampleSelector::SampleSelector(Sgl::Clock_ptr ParentClock, Sgl::Clock_ptr OutputClock,
                               bool ActivateOutputClock, int NumberOfInputs)
    : SamplesReady(false) {
  // Has to come before the cast to unsigned in the call of Init, which would turn -1 into
  // 4294967295.
  if (NumberOfInputs < 0) {
    Sgl::LogError("Sgl::u::SampleSelector")
        << "NumberOfInputs < 0 (=" << NumberOfInputs << ") - taken as 1" << std::endl;
    NumberOfInputs = 1;
  }
  Init(ParentClock, OutputClock, ActivateOutputClock, static_cast<unsigned>(NumberOfInputs));
}

SampleSelector::SampleSelector(Sgl::Clock_ptr ParentClock, int NumberOfInputs)
    : SamplesReady(false) {
  if (NumberOfInputs < 0) {
    Sgl::LogError("Sgl::u::SampleSelector")
        << "NumberOfInputs < 0 (=" << NumberOfInputs << ") - taken as 1" << std::endl;
    NumberOfInputs = 1;
  }
  // Without an output clock Init chooses the routine that emits straight from the input side, and
  // the activation input is part of the block.
  Init(ParentClock, nullptr, false, static_cast<unsigned>(NumberOfInputs));
}

SampleSelector::~SampleSelector() = default;

Sgl::Clock_trigger_ptr SampleSelector::Convert2ClockTrigger() { return GetPointer2ClockTrigger(); }

void SampleSelector::Init(Sgl::Clock_ptr ParentClock, Sgl::Clock_ptr OutputClock,
                          bool ActivateOutputClock, unsigned NumberOfInputs) {
  const char* const where = "Sgl::u::SampleSelector";
  SetName("SampleSelector", false);
  // One line more for the activation input, when there is one.
  const unsigned act = (ActivateOutputClock || OutputClock == nullptr) ? 1 : 0;
  // The activation input takes a line too, so it is counted in the check. If the total does not
  // fit, one data input remains.
  if (!kit::LinesFit(where, uint64_t{NumberOfInputs} + act, 1 + act)) NumberOfInputs = 1;
  const unsigned N = NumberOfInputs == 0 ? 1 : NumberOfInputs;
  Sgl::Source::SetNoOfOutputs(N);
  if (ActivateOutputClock || OutputClock == nullptr) {
    SetNoOfInputs(N + 1, false);
    DefineInput("act", N);
    ClockGroups.AddInput2Group("activation", Input("act"));
  } else {
    SetNoOfInputs(N, false);
  }
  kit::DefineInputs(*this, LinePorts("in", N));
  kit::DefineOutputs(*this, LinePorts("out", N));
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));

  if (OutputClock != nullptr) {
    OutputClocks[0] = OutputClock;
    // The rate factors need both clocks, so the relations between the groups are declared only
    // when both are given.
    if (ParentClock != nullptr) {
      int64_t L = 1, M = 1;
      IsMultirate = GetMultirateFactorsFromClocks(ParentClock, OutputClock, L, M, false);
      ClockGroups.AddClockRelation("input", "activation", 1, 1);
      ClockGroups.AddClockRelation("input", "output", L, M);
      ClockGroups.AddClockRelation("activation", "output", L, M);
    }
  } else if (ActivateOutputClock) {
    Sgl::LogError(where) << "undefined OutputClock" << std::endl;
    // Leaves before State is sized and before any routine is chosen; the ports exist, but
    // Execute_ptr and OutputExecute_ptr are not set here.
    return;
  } else {
    Sgl::LogInfo(where) << "Warning: undefined OutputClock" << std::endl;
  }
  // One entry per input line, the activation line included. NoOfInputs must have been set by now,
  // since the input routines index State with the input number.
  State.assign(NoOfInputs, 0.0f);
  if (OutputClock == nullptr) ActivateOutputClock = false;

  if (ActivateOutputClock) {
    if (ParentClock == nullptr) {
      Sgl::LogError(where) << "undefined ParentClock" << std::endl;
      return;
    }
    if (ParentClock->GetMasterClockIndex() == OutputClock->GetMasterClockIndex())
      Sgl::LogInfo(where) << "ParentClock and OutputClock have the same MasterClock" << std::endl;
    // Kept for InputExecute_with_Activation, which uses this index and the clock to request an
    // output cycle.
    MasterClockIndex = ParentClock->GetMasterClockIndex();
    SignalActivatedClock = OutputClock;
    SignalActivatedClock_NoOfCycles = 1;
    Execute_ptr = InputExecute_with_Activation;
    // Through this registration Notify withdraws the current set of samples; OutputExecute depends
    // on it to stop repeating a set.
    RegisterForNotification(ParentClock);
    RegisterOutputClock(OutputClock, 0);
    OutputExecute_ptr = OutputExecute;
    SamplesReady = false;
  } else if (OutputClock == nullptr) {
    // Needs no output routine and no clock registration, as the samples leave during the last
    // input call of a set.
    Execute_ptr = InputExecute_without_source_output;
    SamplesReady = false;
  } else {
    if (ParentClock == nullptr) {
      Sgl::LogError(where) << "undefined ParentClock" << std::endl;
      return;
    }
    Execute_ptr = InputExecute;
    RegisterForNotification(ParentClock);
    RegisterOutputClock(OutputClock, 0);
    OutputExecute_ptr = OutputExecute;
    SamplesReady = false;
  }
}

void SampleSelector::InputExecute_without_source_output(INPUT_EXECUTE_ARGS) {
  SampleSelector* self = static_cast<SampleSelector*>(block);
  self->State[InputNo] = value;
  // Counts calls, not distinct lines: a set is complete once NoOfInputs values have arrived, in
  // whatever order the lines deliver them.
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  const unsigned N = self->NoOfOutputs;
  // Only a value above zero lets the set through; zero, negative values and NaN drop it.
  if (self->State[N] > 0)
    for (unsigned k = 0; k < N; ++k) self->EmitSample(k, self->State[k]);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

void SampleSelector::InputExecute(INPUT_EXECUTE_ARGS) {
  SampleSelector* self = static_cast<SampleSelector*>(block);
  self->State[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  // The samples stay in State until OutputExecute is polled on the output clock.
  self->SamplesReady = true;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

void SampleSelector::InputExecute_with_Activation(INPUT_EXECUTE_ARGS) {
  SampleSelector* self = static_cast<SampleSelector*>(block);
  self->State[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->SamplesReady = true;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  // The set is marked ready first, so it can be emitted as soon as the requested cycle of the
  // output clock runs. An activation value that is not positive requests no cycle.
  if (self->State[self->NoOfOutputs] > 0)
    Sgl::Clock::AddSignalActivatedClock(self->MasterClockIndex, self->SignalActivatedClock, 1);
}

bool SampleSelector::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  SampleSelector* self = static_cast<SampleSelector*>(source);
  // Returning false reports that there is nothing to emit, either before the first complete set or
  // after Notify.
  if (!self->SamplesReady) return false;
  // SamplesReady is left set, so further polls emit the same set again until Notify clears it.
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, self->State[k]);
  return true;
}

void SampleSelector::Notify(Sgl::Clock_ptr /*clock*/) { SamplesReady = false; }

// ---------------------------------------------------------------------------------------------
// Hold

Hold::Hold(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock, bool UseZeros,
           unsigned int NumberOfInputs)
    : SamplesReady(false), IsHold(!UseZeros), my_clock(nullptr) {
  SetName("Hold", false);
  if (!kit::LinesFit("Sgl::u::Hold", NumberOfInputs, 1)) NumberOfInputs = 1;
  if (NumberOfInputs == 0) NumberOfInputs = 1;
  const unsigned N = NumberOfInputs;
  Sgl::Source::SetNoOfOutputs(N);
  Sgl::Block::SetNoOfInputs(N, false);
  IsMultiClock = false;
  // Here the numbered ports come first and the parts of a pair last.
  auto hold_ports = [N](const std::string& stem) {
    kit::PortList ports = kit::NumberedWithAll(stem, N, false, false);
    ports.push_back({stem + ".re", 0, 1});
    if (N > 1) ports.push_back({stem + ".im", 1, 1});
    return ports;
  };
  kit::DefineInputs(*this, hold_ports("in"));
  kit::DefineOutputs(*this, hold_ports("out"));

  // On either of the two early returns the block has its ports but no clock groups, no buffers and
  // no routines set here.
  if (InputClock == nullptr) {
    Sgl::LogError("Sgl::u::Hold") << "Undefined InputClock (AutoUpdate not implemented yet)"
                                  << std::endl;
    return;
  }
  // Both clocks are read below; without an output clock the block stays as unconfigured as
  // without an input clock.
  if (OutputClock == nullptr) {
    Sgl::LogError("Sgl::u::Hold") << "Undefined OutputClock" << std::endl;
    return;
  }
  if (InputClock->GetMasterClockIndex() == OutputClock->GetMasterClockIndex())
    Sgl::LogInfo("Sgl::u::Hold::Hold")
        << "WARNING: InputClock and OutputClock have the same MasterClock" << std::endl;
  RegisterForNotification(InputClock);
  RegisterOutputClock(OutputClock, 0);
  my_clock = OutputClock;
  int64_t L = 1, M = 1;
  IsMultirate = GetMultirateFactorsFromClocks(InputClock, OutputClock, L, M, false);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", L, M);
  currentState.assign(N, 0.0f);
  // Zeroed as well: a set is always complete before it is emitted, but nothing reads garbage.
  newState.assign(N, 0.0f);
  // A poll that comes before the first notification finds the zeroed currentState and emits 0.0
  // instead of being refused.
  SamplesReady = true;
  Execute_ptr = InputExecute;
  OutputExecute_ptr = OutputExecute;
}

Hold::~Hold() = default;

// From here until the next complete input set OutputExecute returns false, so samples of an
// earlier input period are not emitted in the new one.
void Hold::Notify(Sgl::Clock_ptr /*clock*/) { SamplesReady = false; }

void Hold::InputExecute(INPUT_EXECUTE_ARGS) {
  Hold* self = static_cast<Hold*>(block);
  // Values gather in newState, so currentState never holds a mixture of two sets.
  self->newState[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  // Exchanges the buffers without copying. The old values now in newState do no harm, as the next
  // set overwrites them before the next swap.
  self->currentState.swap(self->newState);
  self->SamplesReady = true;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

bool Hold::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  Hold* self = static_cast<Hold*>(source);
  if (!self->SamplesReady) return false;
  Sgl::Float* s = self->currentState.data();
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, s[k]);
  // Clearing after the emission makes a set appear once. For an input of 5 polled three times,
  // holding gives 5, 5, 5 and zero filling gives 5, 0, 0.
  if (!self->IsHold)
    for (unsigned k = 0; k < self->NoOfOutputs; ++k) s[k] = 0.0f;
  return true;
}

}  // namespace u
}  // namespace Sgl
