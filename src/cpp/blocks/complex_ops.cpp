// Complex-number operators, maximum and quantizer.
#include "blocks/complex_ops.h"

#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

using kit::Numbered;

// ---------------------------------------------------------------------------------------------

ABS::ABS(bool IsInputComplex) {
  SetName("ABS", false);
  if (IsInputComplex) {
    SetNoOfInputs(2, false);
    kit::DefineInputs(*this, kit::Channel("in", true));
  } else {
    SetNoOfInputs(1, false);
    kit::DefineInputs(*this, kit::Channel("in", false));
  }
  Sgl::Component::SetNoOfOutputs(1, true);
  DefineOutput("out", 0u);
  // The group is built from the current NoOfInputs and NoOfOutputs, so both counts must be set
  // before this call. The other constructors below keep the same order.
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  // A real input has no second line to supply an imaginary part, so the pair has to start at zero.
  in_value.set(0.0f, 0.0f);
  Execute_ptr = InputExecute;
}
ABS::~ABS() = default;

// Each call brings one line's sample. Nothing is emitted until TakePairLine returns true; then the
// magnitude of the collected value goes out once, so the pair (3, 4) gives the single sample 5.
void ABS::InputExecute(INPUT_EXECUTE_ARGS) {
  ABS* self = static_cast<ABS*>(block);
  if (!kit::TakePairLine(self->in_value, self->NoOfInputsProcessed, self->NoOfInputs, InputNo,
                         value))
    return;
  self->EmitSample(0, self->in_value.abs());
}

Conjugation::Conjugation() {
  SetName("Conjugation", false);
  SetNoOfInputs(2, false);
  kit::DefineInputs(*this, kit::Channel("in", true));
  Sgl::Component::SetNoOfOutputs(2, true);
  kit::DefineOutputs(*this, kit::Channel("out", true));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  Execute_ptr = InputExecute;
}
Conjugation::~Conjugation() = default;

void Conjugation::InputExecute(INPUT_EXECUTE_ARGS) {
  Conjugation* self = static_cast<Conjugation*>(block);
  if (InputNo == 0)
    self->EmitSample(0, value);
  else
    self->EmitSample(1, -value);
}

Angle::Angle() {
  SetName("Angle", false);
  SetNoOfInputs(2, false);
  kit::DefineInputs(*this, kit::Channel("in", true));
  Sgl::Component::SetNoOfOutputs(1, true);
  DefineOutput("out", 0u);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  in_value.set(0.0f, 0.0f);
  Execute_ptr = InputExecute;
}
Angle::~Angle() = default;

// The angle needs both parts, so the call returns without output until the pair is complete, as in
// ABS.
void Angle::InputExecute(INPUT_EXECUTE_ARGS) {
  Angle* self = static_cast<Angle*>(block);
  if (!kit::TakePairLine(self->in_value, self->NoOfInputsProcessed, self->NoOfInputs, InputNo,
                         value))
    return;
  self->EmitSample(0, self->in_value.angle());
}

CMPO::CMPO() {
  SetName("CMPO", false);
  SetNoOfInputs(2, false);
  kit::DefineInputs(*this, kit::Channel("in", true));
  Sgl::Component::SetNoOfOutputs(2, true);
  kit::DefineOutputs(*this, kit::Channel("out", true));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  // With a zero predecessor the first completed pair produces a zero product.
  last_value.set(0.0f, 0.0f);
  in_value.set(0.0f, 0.0f);
  Execute_ptr = InputExecute;
}
CMPO::~CMPO() = default;

// Multiplies each complex sample by the conjugate of the one before it, so the output angle is the
// phase step between them. With (0, 1) followed by (-1, 0), last_value holds (0, -1) and the
// product is (0, 1), a quarter turn.
void CMPO::InputExecute(INPUT_EXECUTE_ARGS) {
  CMPO* self = static_cast<CMPO*>(block);
  if (!kit::TakePairLine(self->in_value, self->NoOfInputsProcessed, self->NoOfInputs, InputNo,
                         value))
    return;
  // The product is formed in a copy because multiply_by changes the object it is called on.
  Sgl::Complex p = self->last_value;
  p.multiply_by(self->in_value);
  self->EmitPair(p);
  // The conjugate is stored here, ready for the next product, and only after last_value has been
  // used for this one.
  self->last_value.set(self->in_value.re, -self->in_value.im);
}

CCPC::CCPC() {
  SetName("CCPC", false);
  SetNoOfInputs(2, false);
  kit::DefineInputs(*this, kit::Channel("in", true));
  Sgl::Component::SetNoOfOutputs(2, true);
  kit::DefineOutputs(
      *this,
      {{"out", 0, 2}, {"out.abs", 0, 1}, {"out.arg", 1, 1}, {"out.re", 0, 1}, {"out.im", 1, 1}});
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  in_value.set(0.0f, 0.0f);
  Execute_ptr = InputExecute;
}
CCPC::~CCPC() = default;

void CCPC::InputExecute(INPUT_EXECUTE_ARGS) {
  CCPC* self = static_cast<CCPC*>(block);
  if (!kit::TakePairLine(self->in_value, self->NoOfInputsProcessed, self->NoOfInputs, InputNo,
                         value))
    return;
  self->EmitSample(0, self->in_value.abs());
  self->EmitSample(1, self->in_value.angle());
}

PCCC::PCCC() {
  SetName("PCCC", false);
  // The second argument is true here, unlike in the other constructors, and InputExecute has a
  // matching branch for constant inputs.
  SetNoOfInputs(2, true);
  kit::DefineInputs(
      *this, {{"in", 0, 2}, {"in.abs", 0, 1}, {"in.arg", 1, 1}, {"in.re", 0, 1}, {"in.im", 1, 1}});
  Sgl::Component::SetNoOfOutputs(2, true);
  kit::DefineOutputs(*this, kit::Channel("out", true));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  in_value_abs = in_value_phase = 0.0f;
  Execute_ptr = InputExecute;
}
PCCC::~PCCC() = default;

// Turns magnitude and phase into real and imaginary part. The two lines may arrive in either
// order, since each is stored by its number and the output waits for the count.
void PCCC::InputExecute(INPUT_EXECUTE_ARGS) {
  PCCC* self = static_cast<PCCC*>(block);
  if (InputNo == 0)
    self->in_value_abs = value;
  else
    self->in_value_phase = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  // The counter restarts at InitialNoOfInputsProcessed, not at zero. If that is 1, a single
  // arriving sample completes the next pair.
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  // Constants replace the stored values just before use, so a constant line needs no sample of its
  // own.
  if (self->IsUsingConstants) {
    if (self->IsConstantInput[0]) self->in_value_abs = self->ConstantInputValues[0];
    if (self->IsConstantInput[1]) self->in_value_phase = self->ConstantInputValues[1];
  }
  self->EmitSample(0, self->in_value_abs * COS(self->in_value_phase));
  self->EmitSample(1, self->in_value_abs * SIN(self->in_value_phase));
}

// ---------------------------------------------------------------------------------------------

Maximum::Maximum(unsigned NumberOfInputs) {
  SetName("Maximum", false);
  // A refused line count falls back to one input, and every later step uses the corrected number.
  if (!kit::LinesFit("Sgl::u::Maximum::Maximum", NumberOfInputs, 1)) NumberOfInputs = 1;
  SetNoOfInputs(NumberOfInputs, false);
  kit::PortList inputs;
  kit::AddNumbered(inputs, "in", NumberOfInputs, false, false);
  kit::DefineInputs(*this, inputs);
  Sgl::Component::SetNoOfOutputs(2, true);
  kit::DefineOutputs(*this, {{"out", 0, 1}, {"max", 0, 1}, {"ind", 1, 1}});
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  temp_max = 0;
  max_ind = 0;
  Execute_ptr = InputExecute;
}
Maximum::~Maximum() = default;

void Maximum::InputExecute(INPUT_EXECUTE_ARGS) {
  Maximum* self = static_cast<Maximum*>(block);
  // The first sample of a round is taken unconditionally, which discards the previous round's
  // maximum even if it was larger. The strict comparison lets the earliest arrival win a tie.
  if (self->NoOfInputsProcessed == 0 || value > self->temp_max) {
    self->temp_max = value;
    self->max_ind = InputNo;
  }
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  self->EmitSample(0, self->temp_max);
  // The index is emitted counting from one, while max_ind counts from zero.
  self->EmitSample(1, static_cast<Sgl::Float>(self->max_ind + 1));
}

Quantizer::Quantizer(Sgl::Float threshold, Sgl::Float L_value, Sgl::Float U_value) {
  SetName("Quantizer", false);
  SetNoOfInputs(1, false);
  DefineInput("in", 0u);
  Sgl::Component::SetNoOfOutputs(1, true);
  DefineOutput("out", 0u);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  // B sizes both tables: with 1 there is one threshold and 2u << 0, that is two, levels.
  B = 1;
  thresholds.assign(B, threshold);
  q_levels.assign(2u << (B - 1), 0.0f);
  q_levels[0] = L_value;
  q_levels[1] = U_value;
  output_val = 0;
  Execute_ptr = InputExecute_1bit;
}
Quantizer::~Quantizer() = default;

void Quantizer::InputExecute_1bit(INPUT_EXECUTE_ARGS) {
  Quantizer* self = static_cast<Quantizer*>(block);
  // A value equal to the threshold takes the first level. With threshold 0 and levels -1 and 1, an
  // input of 0 gives -1 and 0.1 gives 1. The levels need not be in ascending order.
  self->output_val = value <= self->thresholds[0] ? self->q_levels[0] : self->q_levels[1];
  self->EmitSample(0, self->output_val);
}

}  // namespace u
}  // namespace Sgl
