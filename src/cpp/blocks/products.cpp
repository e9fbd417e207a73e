// Multiplication, real multiplication and power blocks.
#include "blocks/products.h"

#include <climits>
#include <cmath>

#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

using kit::Numbered;

// ---------------------------------------------------------------------------------------------
// Multiplication

Multiplication::Multiplication(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in) {
  SetName("Multiplication", false);
  // The line count is computed in 64 bits because twice a large complex count would wrap in 32: 2
  // * 2^31 would come out as 0. When the set is rejected, the block falls back to one real input,
  // and the ports below are built from the replaced counts.
  if (!kit::LinesFit("Sgl::u::Multiplication::Multiplication",
                     uint64_t{NoOfRealInputs_in} + 2 * uint64_t{NoOfComplexInputs_in}, 1)) {
    NoOfRealInputs_in = 1;
    NoOfComplexInputs_in = 0;
  }
  const bool complex_out = NoOfComplexInputs_in > 0;
  Sgl::Component::SetNoOfOutputs(complex_out ? 2 : 1, true);
  kit::DefineOutputs(*this, kit::Channel("out", complex_out));
  SetNoOfInputs(NoOfRealInputs_in, NoOfComplexInputs_in, true);
  kit::DefineInputs(*this, kit::RealAndComplexInputs(NoOfRealInputs_in, NoOfComplexInputs_in));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  State_Re = State_Im = 0;
  // Zeroed, so a line is never read uninitialised even if the set logic changes.
  State.assign(NoOfInputs, 0.0f);
  Execute_ptr = InputExecute;
}

Multiplication::~Multiplication() = default;

// Samples are parked by line number and the product is formed once NoOfInputs arrivals are
// counted. The counter does not know which line delivered, so each line must deliver once per set.
// Multiplying from State keeps the order of factors fixed whatever the order of arrival.
void Multiplication::InputExecute(INPUT_EXECUTE_ARGS) {
  Multiplication* self = static_cast<Multiplication*>(block);
  const Sgl::Float* s = self->State.data();
  self->State[InputNo] = value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;

  self->State_Im = 0;
  const unsigned real_lines = self->NoOfRealInputs;
  if (real_lines > 0) {
    self->State_Re = s[0];
    for (unsigned i = 1; i < real_lines; ++i) self->State_Re = s[i] * self->State_Re;
  } else {
    self->State_Re = 1;
  }
  // Lines after the real ones come in re, im pairs. The first pair is scaled by the real product,
  // which is 1 if there are no real inputs, so a full complex multiplication is needed only from
  // the second pair on.
  if (real_lines < self->NoOfInputs) {
    unsigned i = real_lines;
    const Sgl::Float p = self->State_Re;
    self->State_Im = s[i + 1] * p;
    self->State_Re = s[i] * p;
    for (i += 2; i < self->NoOfInputs; i += 2) {
      // Both parts are copied first because State_Re is overwritten before State_Im is computed.
      // With inputs 2, 3+4i and 1+2i the running product is 6+8i here, giving re = 1*6 - 2*8 = -10
      // and im = 1*8 + 6*2 = 20.
      const Sgl::Float c = self->State_Re, g = self->State_Im;
      const Sgl::Float d = s[i], h = s[i + 1];
      self->State_Re = d * c - h * g;
      self->State_Im = d * g + c * h;
    }
  }
  self->EmitSample(0, self->State_Re);
  if (self->NoOfOutputs == 2) self->EmitSample(1, self->State_Im);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

// Constant lines are written into State once. InputExecute overwrites only the line that delivered
// and never clears the vector, so these values take part in every later product.
void Multiplication::RecalculateInitials() {
  for (unsigned ind = 0; ind < NoOfInputs; ++ind)
    if (IsConstantInput[ind]) State[ind] = ConstantInputValues[ind];
}

// ---------------------------------------------------------------------------------------------
// RealMultiplication

RealMultiplication::RealMultiplication(unsigned NoOfRealInputs_in) {
  SetName("Real multiplication", false);
  if (!kit::LinesFit("Sgl::u::RealMultiplication::RealMultiplication", NoOfRealInputs_in, 1))
    NoOfRealInputs_in = 1;
  Sgl::Component::SetNoOfOutputs(1, true);
  DefineOutput("out", 0u);
  SetNoOfInputs(NoOfRealInputs_in, 0, true);
  kit::PortList inputs;
  // Two port names are registered for each line, so a connection by either name reaches the same
  // input. Names count from 1 and lines from 0.
  for (unsigned k = 1; k <= NoOfRealInputs_in; ++k) {
    inputs.push_back({Numbered("in", k), k - 1, 1});
    inputs.push_back({Numbered("real_in", k), k - 1, 1});
  }
  kit::DefineInputs(*this, inputs);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  RealInitialValue = 1;
  State = RealInitialValue;
  Execute_ptr = InputExecute;
}

RealMultiplication::~RealMultiplication() = default;

// Unlike Multiplication, no samples are stored: each one is multiplied into State on arrival.
// State must therefore return to RealInitialValue after each set, otherwise one product would leak
// into the next.
void RealMultiplication::InputExecute(INPUT_EXECUTE_ARGS) {
  RealMultiplication* self = static_cast<RealMultiplication*>(block);
  self->State = self->State * value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->EmitSample(0, self->State);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  self->State = self->RealInitialValue;
}

// Constant inputs are folded into the start value. With constants 2 and 3, RealInitialValue is 6,
// and a sample of 4 on the remaining line yields 24. Starting again from 1 keeps repeated calls
// from compounding the constants.
void RealMultiplication::RecalculateInitials() {
  RealInitialValue = 1;
  for (unsigned ind = 0; ind < NoOfInputs; ++ind)
    if (IsConstantInput[ind]) RealInitialValue = RealInitialValue * ConstantInputValues[ind];
  State = RealInitialValue;
}

// ---------------------------------------------------------------------------------------------
// Power

Power::Power(int factor) {
  Init(false);
  ChooseIntRoutine(false, factor);
}

Power::Power(bool IsComplex, int factor) {
  Init(IsComplex);
  // This must come before ChooseIntRoutine, whose negative branch installs a handler that treats
  // each sample as a complete real input. With the exponent forced to 0 the complex block emits
  // 1+0i for each input pair.
  if (IsComplex && factor < 0) {
    Sgl::LogError("Sgl::u::Power::Power(true,int)")
        << "negative power factor not allowed" << std::endl;
    factor = 0;
  }
  ChooseIntRoutine(IsComplex, factor);
}

Power::Power(Sgl::Float factor) {
  Init(false);
  RealFactor = factor;
  Execute_ptr = InputExecute_PowerReal_real;
}

Power::Power(bool IsComplex, Sgl::Float factor) {
  Init(IsComplex);
  if (!IsComplex) {
    RealFactor = factor;
    Execute_ptr = InputExecute_PowerReal_real;
    return;
  }
  Sgl::LogError("Sgl::u::Power::Power(true,Sgl::Float)")
      << "real power factor for complex input is not allowed" << std::endl;
  // Truncation toward zero; NaN and negative exponents give 0, and values beyond the int range
  // are clamped (converting them would be undefined).
  int truncated = 0;
  // If Sgl::Float is single precision, INT_MAX converts to 2^31, so the >= test also catches that
  // first value an int cannot hold. NaN fails both comparisons and leaves 0. An exponent of 2.9
  // becomes 2, and 0.5 becomes 0.
  if (factor >= static_cast<Sgl::Float>(INT_MAX))
    truncated = INT_MAX;
  else if (factor > 0)
    truncated = static_cast<int>(factor);
  IntFactor = truncated;
  Execute_ptr = InputExecute_PowerInt_cplx;
}

Power::~Power() = default;

void Power::Init(bool IsComplex) {
  SetName("Power", false);
  IntFactor = 0;
  RealFactor = 0;
  ind = 0;
  if (IsComplex) {
    SetNoOfInputs(2, false);
    Sgl::Component::SetNoOfOutputs(2, true);
    kit::DefineInputs(*this, kit::Channel("in", true));
    kit::DefineOutputs(*this, kit::Channel("out", true));
  } else {
    SetNoOfInputs(1, false);
    Sgl::Component::SetNoOfOutputs(1, true);
    kit::DefineInputs(*this, kit::Channel("in", false));
    kit::DefineOutputs(*this, kit::Channel("out", false));
  }
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
}

// Squaring gets its own handler and leaves IntFactor at 0. Other non-negative exponents use
// repeated multiplication. Negative ones go through std::pow with RealFactor, which exists only
// for real input, so callers must not pass a negative factor with IsComplex set.
void Power::ChooseIntRoutine(bool IsComplex, int factor) {
  if (factor == 2) {
    Execute_ptr = IsComplex ? InputExecute_Power2_cplx : InputExecute_Power2_real;
  } else if (factor >= 0) {
    IntFactor = factor;
    Execute_ptr = IsComplex ? InputExecute_PowerInt_cplx : InputExecute_PowerInt_real;
  } else {
    RealFactor = static_cast<Sgl::Float>(factor);
    Execute_ptr = InputExecute_PowerReal_real;
  }
}

void Power::InputExecute_Power2_real(INPUT_EXECUTE_ARGS) {
  Power* self = static_cast<Power*>(block);
  self->EmitSample(0, value * value);
}

void Power::InputExecute_PowerInt_real(INPUT_EXECUTE_ARGS) {
  Power* self = static_cast<Power*>(block);
  Sgl::Float result = 1.0f;
  // The cost grows linearly with the exponent. An exponent of 0 skips the loop and yields 1 for
  // any input, including 0 and NaN.
  for (self->ind = 0; self->ind < self->IntFactor; ++self->ind) result = result * value;
  self->EmitSample(0, result);
}

// The power is taken in double and narrowed afterwards. Usual std::pow rules apply: 4 to the power
// -1 gives 0.25, and a finite negative base with a finite non-integer exponent gives NaN.
void Power::InputExecute_PowerReal_real(INPUT_EXECUTE_ARGS) {
  Power* self = static_cast<Power*>(block);
  self->EmitSample(0, static_cast<Sgl::Float>(std::pow(static_cast<double>(value),
                                                       static_cast<double>(self->RealFactor))));
}

void Power::InputExecute_Power2_cplx(INPUT_EXECUTE_ARGS) {
  Power* self = static_cast<Power*>(block);
  if (InputNo == 0)
    self->in_value.re = value;
  else
    self->in_value.im = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  // The count is cleared and the pair copied before emitting, so the second output does not depend
  // on in_value staying unchanged during the first emission. For 3+4i the outputs are 9 - 16 = -7
  // and (3 + 3) * 4 = 24.
  self->NoOfInputsProcessed = 0;
  const Sgl::Float re = self->in_value.re, im = self->in_value.im;
  self->EmitSample(0, re * re - im * im);
  self->EmitSample(1, (re + re) * im);
}

void Power::InputExecute_PowerInt_cplx(INPUT_EXECUTE_ARGS) {
  Power* self = static_cast<Power*>(block);
  if (InputNo == 0)
    self->in_value.re = value;
  else
    self->in_value.im = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  // The accumulator starts at 1+0i and is multiplied IntFactor times, so exponent 3 takes three
  // multiplications and exponent 0 returns 1+0i.
  self->out_value.set(1.0f, 0.0f);
  for (self->ind = 0; self->ind < self->IntFactor; ++self->ind)
    self->out_value.multiply_by(self->in_value);
  self->EmitPair(self->out_value);
}

}  // namespace u
}  // namespace Sgl
