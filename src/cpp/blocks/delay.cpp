// Loop delay: the block that makes feedback loops computable.
#include "blocks/delays.h"

#include <cstring>

#include "block_util.h"

namespace Sgl {
namespace u {

using blocks_detail::Numbered;

LoopDelay::LoopDelay(Sgl::Clock_ptr ParentClock, unsigned int delay, unsigned int inputs_no) {
  SetName("LoopDelay", false);
  if (inputs_no == 0) inputs_no = 1;
  Sgl::Source::SetNoOfOutputs(inputs_no);
  Sgl::Block::SetNoOfInputs(inputs_no, false);

  DefineInput("in.re", 0u);
  DefineOutput("out.re", 0u);
  if (inputs_no > 1) {
    DefineInput("in.im", 1u);
    DefineOutput("out.im", 1u);
  }
  std::vector<unsigned> lines;
  for (unsigned k = 1; k <= inputs_no; ++k) {
    DefineInput(Numbered("in", k), k - 1);
    DefineOutput(Numbered("out", k), k - 1);
    lines.push_back(k - 1);
  }
  DefineInput("in", lines);
  DefineOutput("out", lines);

  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);
  RegisterOutputClock(ParentClock, 0);

  if (delay == 0) delay = 1;
  Delay = new uint32_t[inputs_no];
  State = new Sgl::Float*[inputs_no];
  IsOutputProcessed = new bool[inputs_no];
  IsInputProcessed = new bool[inputs_no];
  tempInput = new Sgl::Float[inputs_no];
  for (unsigned k = 0; k < inputs_no; ++k) {
    Delay[k] = delay;
    tempInput[k] = 0.0f;
    IsOutputProcessed[k] = false;
    IsInputProcessed[k] = false;
    State[k] = new Sgl::Float[Delay[k]]();
  }

  if (inputs_no == 1) {
    Execute_ptr = InputExecute;
    OutputExecute_ptr = OutputExecute;
  } else {
    Execute_ptr = InputExecute_multi;
    OutputExecute_ptr = OutputExecute_multi;
  }
}

LoopDelay::~LoopDelay() {
  for (unsigned k = 0; k < NoOfInputs; ++k) delete[] State[k];
  delete[] State;
  delete[] Delay;
  delete[] IsOutputProcessed;
  delete[] IsInputProcessed;
  delete[] tempInput;
  State = nullptr;
  Delay = nullptr;
  IsOutputProcessed = IsInputProcessed = nullptr;
  tempInput = nullptr;
}

bool LoopDelay::SetState(const std::string& InputName, unsigned int size,
                         Sgl::Float_ptr state_buffer) {
  const Sgl::input& port = Input(InputName);
  unsigned line = NoOfInputs;
  if (!port.is_null() && !port.Inputs.empty()) line = port.Inputs[0];
  if (line >= NoOfInputs) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::LoopDelay::SetState" << Sgl::e::LogMode::second
             << "Block >>" << GetName() << "<< doesn't support input >>" << InputName << "<< !!!"
             << std::endl;
    return false;
  }
  if (size != Delay[line]) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::LoopDelay::SetState" << Sgl::e::LogMode::second
             << "Block >>" << GetName() << "<<  - wrong state buffer size: " << size
             << " instead of " << Delay[line] << std::endl;
    return false;
  }
  if (State[line] == nullptr || state_buffer == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::LoopDelay::SetState" << Sgl::e::LogMode::second
             << "Block >>" << GetName() << "<<  - state buffer == NULL" << std::endl;
    return false;
  }
  std::memcpy(State[line], state_buffer, size * sizeof(Sgl::Float));
  return true;
}

bool LoopDelay::SetState(const std::string& InputName, Sgl::Float state_buffer_value) {
  return SetState(InputName, 1, &state_buffer_value);
}

inline void LoopDelay::ShiftIn(unsigned k, Sgl::Float value) {
  Sgl::Float* line = State[k];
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
  SGL_EMIT(self, 0, self->State[0][0]);
  if (self->IsInputProcessed[0]) {
    self->ShiftIn(0, self->tempInput[0]);
    self->IsInputProcessed[0] = false;
    self->IsOutputProcessed[0] = false;
  }
  return true;
}

bool LoopDelay::OutputExecute_multi(OUTPUT_EXECUTE_ARGS) {
  LoopDelay* self = static_cast<LoopDelay*>(source);
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) {
    self->IsOutputProcessed[k] = true;
    SGL_EMIT(self, k, self->State[k][0]);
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
