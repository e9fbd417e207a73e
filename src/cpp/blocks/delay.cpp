// Loop delay: the block that makes feedback loops computable.
#include "blocks/delays.h"

#include <cstring>

#include "kit/block_kit.h"

namespace Sgl {
namespace u {

LoopDelay::LoopDelay(Sgl::Clock_ptr ParentClock, unsigned int delay, unsigned int inputs_no) {
  SetName("LoopDelay", false);
  const char* const where = "Sgl::u::LoopDelay::LoopDelay";
  if (!kit::LinesFit(where, inputs_no, 1)) inputs_no = 1;
  if (inputs_no == 0) inputs_no = 1;
  Sgl::Source::SetNoOfOutputs(inputs_no);
  Sgl::Block::SetNoOfInputs(inputs_no, false);

  // "in.re" / "in.im" name lines 0 and 1 whatever the lines carry.
  kit::PortList inputs{{"in.re", 0, 1}}, outputs{{"out.re", 0, 1}};
  if (inputs_no > 1) {
    inputs.push_back({"in.im", 1, 1});
    outputs.push_back({"out.im", 1, 1});
  }
  kit::AddNumberedWithAll(inputs, "in", inputs_no, false, false);
  kit::AddNumberedWithAll(outputs, "out", inputs_no, false, false);
  kit::DefineInputs(*this, inputs);
  kit::DefineOutputs(*this, outputs);

  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  RegisterOutputClock(ParentClock, 0);

  // A line must hold at least one value: the output routines read element 0 and ShiftIn writes
  // element d - 1.
  if (delay == 0) delay = 1;
  // The product is taken in 64 bits so that a large delay times the line count cannot wrap before
  // it is checked.
  if (!kit::TableFits(where, "delay lines", uint64_t{delay} * inputs_no,
                      "each line delays by 1 cycle"))
    delay = 1;
  Delay.assign(inputs_no, delay);
  // Each line has its own buffer, oldest sample first. The zeros are what the block emits until
  // real samples have moved through.
  State.assign(inputs_no, Sgl::Float_vector(delay, 0.0f));
  // These two flags per line record which half of a cycle has happened. Both are false at rest;
  // whichever half comes second stores the sample and clears them.
  IsOutputProcessed.assign(inputs_no, false);
  IsInputProcessed.assign(inputs_no, false);
  tempInput.assign(inputs_no, 0.0f);

  if (inputs_no == 1) {
    Execute_ptr = InputExecute;
    OutputExecute_ptr = OutputExecute;
  } else {
    Execute_ptr = InputExecute_multi;
    OutputExecute_ptr = OutputExecute_multi;
  }
}

// Replaces the whole content of one line, with state_buffer[0] the next value to be emitted. A
// port spanning several lines sets only its first. On failure the state is unchanged and false is
// returned.
bool LoopDelay::SetState(const std::string& InputName, unsigned int size,
                         Sgl::Float_ptr state_buffer) {
  const Sgl::input& port = Input(InputName);
  // NoOfInputs serves as the "not found" value, so one comparison below covers an unknown name, an
  // empty port and a line out of range.
  unsigned line = NoOfInputs;
  if (!port.is_null() && !port.Inputs.empty()) line = port.Inputs[0];
  if (line >= NoOfInputs) {
    Sgl::LogError("Sgl::u::LoopDelay::SetState")
        << "Block >>" << GetName() << "<< doesn't support input >>" << InputName << "<< !!!"
        << std::endl;
    return false;
  }
  if (size != Delay[line]) {
    Sgl::LogError("Sgl::u::LoopDelay::SetState")
        << "Block >>" << GetName() << "<<  - wrong state buffer size: " << size << " instead of "
        << Delay[line] << std::endl;
    return false;
  }
  if (State[line].empty() || state_buffer == nullptr) {
    Sgl::LogError("Sgl::u::LoopDelay::SetState")
        << "Block >>" << GetName() << "<<  - state buffer == NULL" << std::endl;
    return false;
  }
  std::memcpy(State[line].data(), state_buffer, size * sizeof(Sgl::Float));
  return true;
}

// Works only for a line with a delay of 1, because the size passed on must equal the delay;
// otherwise it logs the error and returns false.
bool LoopDelay::SetState(const std::string& InputName, Sgl::Float state_buffer_value) {
  return SetState(InputName, 1, &state_buffer_value);
}

// Drops the oldest value and appends the new one: 1, 2, 3 with 4 shifted in becomes 2, 3, 4. The
// ranges overlap, hence memmove.
inline void LoopDelay::ShiftIn(unsigned k, Sgl::Float value) {
  Sgl::Float* line = State[k].data();
  const uint32_t d = Delay[k];
  if (d > 1) std::memmove(line, line + 1, (d - 1) * sizeof(Sgl::Float));
  line[d - 1] = value;
}

void LoopDelay::InputExecute(INPUT_EXECUTE_ARGS) {
  LoopDelay* self = static_cast<LoopDelay*>(block);
  if (self->IsOutputProcessed[0]) {
    self->ShiftIn(0, value);
    self->IsInputProcessed[0] = false;
    self->IsOutputProcessed[0] = false;
  } else {
    // The oldest value has not been emitted yet and shifting now would lose it, so the sample is
    // parked until OutputExecute has run.
    self->tempInput[0] = value;
    self->IsInputProcessed[0] = true;
  }
}

void LoopDelay::InputExecute_multi(INPUT_EXECUTE_ARGS) {
  LoopDelay* self = static_cast<LoopDelay*>(block);
  if (self->IsOutputProcessed[InputNo]) {
    self->ShiftIn(InputNo, value);
    self->IsInputProcessed[InputNo] = false;
    self->IsOutputProcessed[InputNo] = false;
  } else {
    self->tempInput[InputNo] = value;
    self->IsInputProcessed[InputNo] = true;
  }
}

// The output flag is set before the emission: when the chain behind the block comes back to its
// own input within the same call, the input routine then stores the sample at once.
bool LoopDelay::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  LoopDelay* self = static_cast<LoopDelay*>(source);
  self->IsOutputProcessed[0] = true;
  self->EmitSample(0, self->State[0][0]);
  // Only a sample parked for this cycle is taken here. If none is waiting, the output flag stays
  // set and the next input is shifted in directly.
  if (self->IsInputProcessed[0]) {
    self->ShiftIn(0, self->tempInput[0]);
    self->IsInputProcessed[0] = false;
    self->IsOutputProcessed[0] = false;
  }
  return true;
}

bool LoopDelay::OutputExecute_multi(OUTPUT_EXECUTE_ARGS) {
  LoopDelay* self = static_cast<LoopDelay*>(source);
  // Each line finishes its cycle before the next one starts. A sample reaching a later line during
  // this emission finds that line's output flag clear, so it is parked and taken on that line's
  // turn.
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) {
    self->IsOutputProcessed[k] = true;
    self->EmitSample(k, self->State[k][0]);
    if (self->IsInputProcessed[k]) {
      self->ShiftIn(k, self->tempInput[k]);
      self->IsInputProcessed[k] = false;
      self->IsOutputProcessed[k] = false;
    }
  }
  return true;
}

}  // namespace u
}  // namespace Sgl
