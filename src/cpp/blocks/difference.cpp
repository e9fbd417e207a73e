// Differentiator and accumulator: one value of state per line, every line on its own.
#include "blocks/filters.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace blocks_detail {
namespace {

// The channels asked for, bounded like every block's line count (one when refused); `where` is
// a literal, so a plain block builds no string for it.
unsigned DiffAccChannels(const char* where, int NoOfInputs_in, bool IsInputComplex) {
  const unsigned channels = NoOfInputs_in > 0 ? static_cast<unsigned>(NoOfInputs_in) : 0;
  if (!kit::LinesFit(where, uint64_t{channels} * (IsInputComplex ? 2 : 1), IsInputComplex ? 2 : 1))
    return 1;
  return channels;
}

// The ports shared by the differentiator and the accumulator; "in" and "out" name the first
// channel only, like "in1" and "out1".
void DefineDiffAccPorts(Sgl::Block& block, unsigned channels, bool IsInputComplex) {
  kit::PortList inputs = kit::Channel("in", IsInputComplex);
  kit::PortList outputs = kit::Channel("out", IsInputComplex);
  kit::AddNumbered(inputs, "in", channels, IsInputComplex);
  kit::AddNumbered(outputs, "out", channels, IsInputComplex);
  kit::DefineInputs(block, inputs);
  kit::DefineOutputs(block, outputs);
}

// Shared by both blocks' SetInitialState; `source` names the reporting class, `word` is its
// own spelling of the refusal.
bool CheckInitialStateLength(const char* source, const char* word, size_t n, unsigned lines) {
  if (n > lines) {
    Sgl::LogError(source) << word << "length(" << n << ") > size of internal state(" << lines << ")"
                          << std::endl;
    return false;
  }
  if (n < lines)
    Sgl::LogInfo(source) << "length(" << n << ") < size of internal state(" << lines << ")"
                         << std::endl;
  return true;
}

}  // namespace
}  // namespace blocks_detail

namespace u {

// ---------------------------------------------------------------------------------------------
// Differator

Differator::Differator(int NoOfInputs_in, bool IsInputComplex) {
  SetName("Differator", false);
  DefineLayout(NoOfInputs_in, IsInputComplex);
  Execute_ptr = InputExecute;
}

// Lines, ports, the one clock group and a zero state per line.
void Differator::DefineLayout(int NoOfInputs_in, bool IsInputComplex) {
  const unsigned channels =
      blocks_detail::DiffAccChannels("Sgl::u::Differator", NoOfInputs_in, IsInputComplex);
  const unsigned lines = IsInputComplex ? 2 * channels : channels;
  SetNoOfInputs(lines, false);
  Sgl::Component::SetNoOfOutputs(lines, true);
  blocks_detail::DefineDiffAccPorts(*this, channels, IsInputComplex);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  State.assign(NoOfInputs, 0.0f);
}

void Differator::SetInitialState(Sgl::Float State_init) {
  SetInitialState(Sgl::Float_vector{State_init});
}

void Differator::SetInitialState(Sgl::Float State_init_re, Sgl::Float State_init_im) {
  SetInitialState(Sgl::Float_vector{State_init_re, State_init_im});
}

void Differator::SetInitialState(Sgl::Complex State_init) {
  SetInitialState(Sgl::Float_vector{State_init.re, State_init.im});
}

// Lines past the given values keep their state.
void Differator::SetInitialState(const Sgl::Float_vector& State_init) {
  // [sic]
  if (!blocks_detail::CheckInitialStateLength("Sgl::u::Differator::SetInitialState",
                                              "ABORDING: ", State_init.size(), NoOfInputs))
    return;
  for (size_t k = 0; k < State_init.size(); ++k) State[k] = State_init[k];
}

void Differator::InputExecute(INPUT_EXECUTE_ARGS) {
  Differator* self = static_cast<Differator*>(block);
  Sgl::Float* state = self->State.data();
  const Sgl::Float result = value - state[InputNo];
  self->EmitSample(InputNo, result);
  state[InputNo] = value;
  if (++self->NoOfInputsProcessed >= self->NoOfInputs) self->NoOfInputsProcessed = 0;
}

// ---------------------------------------------------------------------------------------------
// Accumulator

Accumulator::Accumulator(int NoOfInputs_in, bool IsInputComplex) {
  Init(NoOfInputs_in, 0.0f, IsInputComplex);
  Execute_ptr = InputExecute_classic;
}

Accumulator::Accumulator(Sgl::Float lambda_in, int NoOfInputs_in, bool IsInputComplex) {
  Init(NoOfInputs_in, lambda_in, IsInputComplex);
  Execute_ptr = InputExecute_leakage;
}

void Accumulator::Init(int NoOfInputs_in, Sgl::Float lambda_in, bool IsInputComplex) {
  SetName("Accumulator", false);
  DefineLayout(NoOfInputs_in, IsInputComplex);
  lambda = lambda_in;
  one_minus_lambda = 1.0f - lambda_in;
}

// As the differentiator's.
void Accumulator::DefineLayout(int NoOfInputs_in, bool IsInputComplex) {
  const unsigned channels =
      blocks_detail::DiffAccChannels("Sgl::u::Accumulator", NoOfInputs_in, IsInputComplex);
  const unsigned lines = IsInputComplex ? 2 * channels : channels;
  SetNoOfInputs(lines, false);
  Sgl::Component::SetNoOfOutputs(lines, true);
  blocks_detail::DefineDiffAccPorts(*this, channels, IsInputComplex);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  State.assign(NoOfInputs, 0.0f);
}

void Accumulator::SetInitialState(Sgl::Float State_init) {
  SetInitialState(Sgl::Float_vector{State_init});
}

void Accumulator::SetInitialState(Sgl::Float State_init_re, Sgl::Float State_init_im) {
  SetInitialState(Sgl::Float_vector{State_init_re, State_init_im});
}

void Accumulator::SetInitialState(Sgl::Complex State_init) {
  SetInitialState(Sgl::Float_vector{State_init.re, State_init.im});
}

// Lines past the given values keep their state.
void Accumulator::SetInitialState(const Sgl::Float_vector& State_init) {
  if (!blocks_detail::CheckInitialStateLength("Sgl::u::Accumulator::SetInitialState",
                                              "ABORTING: ", State_init.size(), NoOfInputs))
    return;
  for (size_t k = 0; k < State_init.size(); ++k) State[k] = State_init[k];
}

void Accumulator::InputExecute_classic(INPUT_EXECUTE_ARGS) {
  Accumulator* self = static_cast<Accumulator*>(block);
  Sgl::Float* state = self->State.data();
  state[InputNo] = state[InputNo] + value;
  self->EmitSample(InputNo, state[InputNo]);
  if (++self->NoOfInputsProcessed >= self->NoOfInputs) self->NoOfInputsProcessed = 0;
}

void Accumulator::InputExecute_leakage(INPUT_EXECUTE_ARGS) {
  Accumulator* self = static_cast<Accumulator*>(block);
  Sgl::Float* state = self->State.data();
  state[InputNo] = state[InputNo] * self->lambda + value;
  self->EmitSample(InputNo, state[InputNo] * self->one_minus_lambda);
  if (++self->NoOfInputsProcessed >= self->NoOfInputs) self->NoOfInputsProcessed = 0;
}

}  // namespace u
}  // namespace Sgl
