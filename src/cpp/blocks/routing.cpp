// Selector, switch, cross switch, multiplexer and demultiplexer.
#include "blocks/routing.h"

#include <cmath>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

using kit::Numbered;

// ---------------------------------------------------------------------------------------------
// Selector

Selector::Selector(unsigned int NumberOfInputs, int IndexOffset) {
  SetName("Selector", false);
  Init(false, NumberOfInputs, IndexOffset);
}

Selector::Selector(bool AreInputsComplex, unsigned int NumberOfInputs, int IndexOffset) {
  SetName("Selector", false);
  Init(AreInputsComplex, NumberOfInputs, IndexOffset);
}

Selector::~Selector() = default;

void Selector::Init(bool AreInputsComplex, unsigned int NumberOfInputs, int IndexOffset) {
  const unsigned per_input = AreInputsComplex ? 2 : 1;
  // One extra line carries the index. The sum is widened to 64 bits so that a large input count
  // cannot wrap before the check, and the last argument equals the line count of the one-input
  // fallback.
  if (!kit::LinesFit("Sgl::u::Selector::Selector", uint64_t{per_input} * NumberOfInputs + 1,
                     per_input + 1))
    NumberOfInputs = 1;
  SetNoOfInputs(per_input * NumberOfInputs + 1, false);
  kit::PortList inputs{{"ind", 0, 1}};
  for (unsigned k = 1; k <= NumberOfInputs; ++k)
    kit::AddChannel(inputs, Numbered("in", k), AreInputsComplex, 1 + per_input * (k - 1));
  kit::DefineInputs(*this, inputs);
  Sgl::Component::SetNoOfOutputs(AreInputsComplex ? 2 : 1, true);
  kit::DefineOutputs(*this, kit::Channel("out", AreInputsComplex));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  index = 0;
  index_offset = IndexOffset;
  in_values_len = NumberOfInputs;
  in_values.assign(NumberOfInputs, Sgl::Complex(0.0f, 0.0f));
  // Must be handled before InputExecute is installed: with no data inputs, in_values_len - 1 would
  // wrap to the largest unsigned value and the lookup would leave the empty vector.
  if (NumberOfInputs == 0) {
    Sgl::LogError("Sgl::u::Selector::Selector")
        << "NumberOfInputs == 0 - no data input to select, the block emits 0.0" << std::endl;
    Execute_ptr = InputExecute_no_data;
    return;
  }
  Execute_ptr = InputExecute;
}

// The index and data may arrive in any order, since all are stored and the choice is made only
// after the set is complete. Floor is used, so with offset 1 an index of 2.7 becomes 2 - 1 = 1,
// the second data input.
void Selector::InputExecute(INPUT_EXECUTE_ARGS) {
  Selector* self = static_cast<Selector*>(block);
  if (InputNo == 0) {
    const double rounded = std::floor(static_cast<double>(value));
    // NaN and values beyond the int range cannot be converted: they count as out of range,
    // which selects the last data input.
    if (rounded >= -2147483648.0 && rounded <= 2147483647.0)
      self->index = static_cast<unsigned>(static_cast<int>(rounded)) -
                    static_cast<unsigned>(self->index_offset);
    else
      self->index = self->in_values_len - 1;
  } else if (self->NoOfOutputs == 1) {
    self->in_values[InputNo - 1].re = value;
  } else if ((InputNo & 1u) != 0) {
    self->in_values[(InputNo - 1) / 2].re = value;
  } else {
    self->in_values[InputNo / 2 - 1].im = value;
  }
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  // This bound check covers both ends, as negative results have wrapped to large unsigned values.
  if (self->index >= self->in_values_len) self->index = self->in_values_len - 1;
  const Sgl::Complex& selected = self->in_values[self->index];
  self->EmitSample(0, selected.re);
  if (self->NoOfOutputs == 2) self->EmitSample(1, selected.im);
}

void Selector::InputExecute_no_data(INPUT_EXECUTE_ARGS) {
  Selector* self = static_cast<Selector*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  // One zero is sent on each output per index sample, so blocks behind this one still receive data
  // at the usual rate.
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Switch

Switch::Switch(unsigned int InputsNo, unsigned int OutputsNo) {
  Init(false, InputsNo, OutputsNo);
  Execute_ptr = InputExecute;
}

Switch::Switch(bool IsInputComplex, unsigned int InputsNo, unsigned int OutputsNo) {
  Init(IsInputComplex, InputsNo, OutputsNo);
  Execute_ptr = InputExecute;
}

Switch::~Switch() = default;

void Switch::Init(bool IsInputComplex, unsigned int InputsNo, unsigned int OutputsNo) {
  SetName("Switch", false);
  ValuesPerOutput = IsInputComplex ? 2 : 1;
  if (!kit::LinesFit("Sgl::u::Switch::Switch", uint64_t{ValuesPerOutput} * OutputsNo,
                     ValuesPerOutput))
    OutputsNo = 1;
  if (!kit::LinesFit("Sgl::u::Switch::Switch", uint64_t{ValuesPerOutput} * InputsNo,
                     ValuesPerOutput))
    InputsNo = 1;
  // Zero counts are raised to 1 before the maxima are computed, since InputsNo - 1 or OutputsNo -
  // 1 would otherwise wrap and Select would accept any index.
  if (OutputsNo == 0) OutputsNo = 1;
  Sgl::Component::SetNoOfOutputs(ValuesPerOutput * OutputsNo, true);
  if (InputsNo == 0) InputsNo = 1;
  SetNoOfInputs(ValuesPerOutput * InputsNo, false);
  State.assign(ValuesPerOutput * InputsNo, 0.0f);
  LastInputInd = ValuesPerOutput * InputsNo - 1;
  // Nothing is routed until Select has been called with two valid indices.
  InputSelectionInd = OutputSelectionInd = None;
  SelectedInputNo = SelectedOutputNo = None;
  MaxSelectedInputNo = InputsNo - 1;
  MaxSelectedOutputNo = OutputsNo - 1;
  MinSelectedIndexNo = 0;

  kit::PortList inputs, outputs;
  kit::AddNumbered(inputs, "in", InputsNo, IsInputComplex);
  kit::AddNumbered(outputs, "out", OutputsNo, IsInputComplex);
  kit::DefineInputs(*this, inputs);
  kit::DefineOutputs(*this, outputs);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
}

// Indices count from 0 and refer to channels, not lines, so a complex pair has one index.
// Out-of-range values become None instead of being clamped, and that switches the block off until
// the next valid call.
void Switch::Select(unsigned int InputIndex, unsigned int OutputIndex) {
  SelectedInputNo = InputIndex > MaxSelectedInputNo ? None : InputIndex;
  SelectedOutputNo = OutputIndex > MaxSelectedOutputNo ? None : OutputIndex;
}

void Switch::InputExecute(INPUT_EXECUTE_ARGS) {
  Switch* self = static_cast<Switch*>(block);
  self->State[InputNo] = value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  const unsigned i = self->SelectedInputNo, o = self->SelectedOutputNo;
  // With no valid selection the set is dropped without output, yet the counter below is still
  // restarted so that the next set lines up. Unselected outputs receive nothing, not zeros.
  if (i != None && o != None) {
    if (self->ValuesPerOutput == 1) {
      self->EmitSample(o, self->State[i]);
    } else {
      self->EmitSample(2 * o, self->State[2 * i]);
      self->EmitSample(2 * o + 1, self->State[2 * i + 1]);
    }
  }
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

// ---------------------------------------------------------------------------------------------
// CrossSwitch

CrossSwitch::CrossSwitch(bool IsComplex) {
  SetName("CrossSwitch", false);
  const unsigned width = IsComplex ? 2 : 1;
  SetNoOfInputs(1 + 2 * width, false);
  kit::PortList in_ports{{"state", 0, 1}};
  kit::AddChannel(in_ports, "in1", IsComplex, 1);
  kit::AddChannel(in_ports, "in2", IsComplex, 1 + width);
  kit::DefineInputs(*this, in_ports);
  Sgl::Component::SetNoOfOutputs(2 * width, true);
  kit::PortList outputs;
  kit::AddNumbered(outputs, "out", 2, IsComplex);
  kit::DefineOutputs(*this, outputs);
  // Offsets the routing state so that one switch covers both widths: 0 and 1 are straight and
  // crossed for real data, 2 and 3 the same for complex data.
  default_state = IsComplex ? 2 : 0;
  inputs.assign(2 * width, 0.0f);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  state = 0;
  Execute_ptr = InputExecute;
}

CrossSwitch::~CrossSwitch() = default;

void CrossSwitch::InputExecute(INPUT_EXECUTE_ARGS) {
  CrossSwitch* self = static_cast<CrossSwitch*>(block);
  if (InputNo == 0)
    self->state = self->default_state + (value > 0 ? 1 : 0);
  else
    self->inputs[InputNo - 1] = value;
  // Routing waits for the whole set, so the control sample may come after the data it applies to.
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  const Sgl::Float* in = self->inputs.data();
  switch (self->state) {
    case 0:
      self->EmitSample(0, in[0]);
      self->EmitSample(1, in[1]);
      break;
    case 1:
      self->EmitSample(0, in[1]);
      self->EmitSample(1, in[0]);
      break;
    case 2:
      self->EmitSample(0, in[0]);
      self->EmitSample(1, in[1]);
      self->EmitSample(2, in[2]);
      self->EmitSample(3, in[3]);
      break;
    // Reached for state 3, the crossed complex case, where whole pairs change places and re stays
    // ahead of im.
    default:
      self->EmitSample(0, in[2]);
      self->EmitSample(1, in[3]);
      self->EmitSample(2, in[0]);
      self->EmitSample(3, in[1]);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Multiplexer

Multiplexer::Multiplexer(Sgl::Clock_ptr ParentClock, bool IsComplex, unsigned int InputsNo)
    : CurrentOutputSampleNo(0) {
  SetName("Multiplexer", false);
  // The last argument is the line count of the smallest block, two channels, which is also the
  // fallback. Fewer than two inputs are raised to two below.
  if (!kit::LinesFit("Sgl::u::Multiplexer", uint64_t{IsComplex ? 2u : 1u} * InputsNo,
                     IsComplex ? 4 : 2))
    InputsNo = 2;
  if (InputsNo < 2) InputsNo = 2;
  Sgl::Source::SetNoOfOutputs(IsComplex ? 2 : 1);
  Sgl::Block::SetNoOfInputs((IsComplex ? 2 : 1) * InputsNo, false);
  kit::DefineOutputs(*this, kit::Channel("out", IsComplex));
  kit::PortList inputs;
  kit::AddNumbered(inputs, "in", InputsNo, IsComplex);
  kit::AddAll(inputs, "in", NoOfInputs);
  kit::DefineInputs(*this, inputs);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  // Input and output run at different rates: InputsNo output samples leave for one sample on each
  // input. The ratio counts channels, so a complex pair is one sample although it takes two lines.
  ClockGroups.AddClockRelation("input", "output", InputsNo, 1);
  IsMultirate = true;

  if (ParentClock == nullptr) {
    Sgl::LogError("Sgl::u::Multiplexer") << "Undefined ParentClock" << std::endl;
    return;
  }
  // The output clock runs InputsNo times for each tick of the parent, matching the clock relation
  // declared above.
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, InputsNo, 1), 0);
  CurrentOutputSampleNo = 0;
  State.assign(NoOfInputs, 0.0f);
  StateReady.assign(NoOfInputs, 0);
  Execute_ptr = InputExecute;
  OutputExecute_ptr = NoOfOutputs == 1 ? OutputExecute_real : OutputExecute_cplx;
}

Multiplexer::~Multiplexer() = default;

// Only stores and flags the sample. Emission is left to the output clock, so inputs may arrive in
// any order, but a second sample on a line replaces one that has not been sent yet.
void Multiplexer::InputExecute(INPUT_EXECUTE_ARGS) {
  Multiplexer* self = static_cast<Multiplexer*>(block);
  self->State[InputNo] = value;
  self->StateReady[InputNo] = 1;
  ++self->NoOfInputsProcessed;
}

bool Multiplexer::OutputExecute_real(OUTPUT_EXECUTE_ARGS) {
  Multiplexer* self = static_cast<Multiplexer*>(source);
  const int32_t c = self->CurrentOutputSampleNo;
  // Returning false leaves the position and the flags untouched, so the next call tries the same
  // line again and the output order is kept even if later lines are already filled.
  if (!self->StateReady[c]) return false;
  self->EmitSample(0, self->State[c]);
  self->StateReady[c] = 0;
  self->CurrentOutputSampleNo = (c + 1) % static_cast<int32_t>(self->NoOfInputs);
  // The input counter is restarted only when the position wraps, that is after each line has been
  // sent once.
  if (self->CurrentOutputSampleNo == 0)
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  return true;
}

bool Multiplexer::OutputExecute_cplx(OUTPUT_EXECUTE_ARGS) {
  Multiplexer* self = static_cast<Multiplexer*>(source);
  const int32_t c = self->CurrentOutputSampleNo;
  // Both halves must have arrived, otherwise a real part could be sent with an imaginary part from
  // another set.
  if (!self->StateReady[c] || !self->StateReady[c + 1]) return false;
  self->EmitSample(0, self->State[c]);
  self->StateReady[c] = 0;
  self->EmitSample(1, self->State[c + 1]);
  self->StateReady[c + 1] = 0;
  // Advances by a pair, so with three complex inputs the position runs 0, 2, 4 and back to 0.
  // NoOfInputs is even here, which keeps it on a real part.
  self->CurrentOutputSampleNo = (c + 2) % static_cast<int32_t>(self->NoOfInputs);
  if (self->CurrentOutputSampleNo == 0)
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Demultiplexer

Demultiplexer::Demultiplexer(bool IsComplex, unsigned int OutputsNo) : CurrentOutputNo(0) {
  SetName("Demultiplexer", false);
  if (!kit::LinesFit("Sgl::u::Demultiplexer", uint64_t{IsComplex ? 2u : 1u} * OutputsNo,
                     IsComplex ? 4 : 2))
    OutputsNo = 2;
  if (OutputsNo < 2) OutputsNo = 2;
  Sgl::Block::SetNoOfInputs(IsComplex ? 2 : 1, false);
  Sgl::Component::SetNoOfOutputs((IsComplex ? 2 : 1) * OutputsNo, true);
  kit::DefineInputs(*this, kit::Channel("in", IsComplex));
  kit::PortList outputs;
  kit::AddNumbered(outputs, "out", OutputsNo, IsComplex);
  kit::AddAll(outputs, "out", NoOfOutputs);
  kit::DefineOutputs(*this, outputs);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("outputs", Output("out"));
  // One input sample feeds one of OutputsNo channels, so each output runs at 1/OutputsNo of the
  // input rate.
  ClockGroups.AddClockRelation("input", "outputs", 1, OutputsNo);
  IsMultirate = true;
  State[0] = State[1] = 0.0f;
  Execute_ptr = InputExecute;
}

Demultiplexer::~Demultiplexer() = default;

// Sends each complete input sample to the next channel in turn. Outputs not addressed stay silent
// during that step.
void Demultiplexer::InputExecute(INPUT_EXECUTE_ARGS) {
  Demultiplexer* self = static_cast<Demultiplexer*>(block);
  self->State[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  // The set is taken and the block moves on before emitting: a sample that comes back through
  // a loop during the emission starts the next set.
  const unsigned line = static_cast<unsigned>(self->CurrentOutputNo);
  const Sgl::Float re = self->State[0];
  const Sgl::Float im = self->State[1];
  // Stepping by NoOfInputs moves one line for real data and two for complex data. With three
  // complex outputs there are six lines, and the pairs start at 0, 2, 4 and then 0 again.
  self->CurrentOutputNo = static_cast<int32_t>((line + self->NoOfInputs) % self->NoOfOutputs);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  self->EmitSample(line, re);
  if (self->NoOfInputs == 2) self->EmitSample(line + 1, im);
}

}  // namespace u
}  // namespace Sgl
