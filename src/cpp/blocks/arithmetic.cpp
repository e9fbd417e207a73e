// Adder, gain and user-function blocks.
#include "blocks/arithmetic.h"

#include "block_util.h"

namespace Sgl {
namespace u {

using blocks_detail::Numbered;

// ---------------------------------------------------------------------------------------------
// Addition

Addition::Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in) {
  Init(NoOfRealInputs_in, NoOfComplexInputs_in, false);
  Execute_ptr = InputExecute;
}

Addition::Addition(unsigned NoOfRealInputs_in, Sgl::Float_ptr weights) {
  Init(NoOfRealInputs_in, 0, false);
  SetRealWeights(NoOfRealInputs_in, 0, weights);
}

Addition::Addition(unsigned NoOfRealInputs_in, Sgl::Complex_ptr weights) {
  Init(NoOfRealInputs_in, 0, true);
  SetCplxWeights(NoOfRealInputs_in, 0, weights);
}

Addition::Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                   Sgl::Float_ptr weights) {
  Init(NoOfRealInputs_in, NoOfComplexInputs_in, false);
  SetRealWeights(NoOfRealInputs_in, NoOfComplexInputs_in, weights);
}

Addition::Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                   Sgl::Complex_ptr weights) {
  Init(NoOfRealInputs_in, NoOfComplexInputs_in, true);
  SetCplxWeights(NoOfRealInputs_in, NoOfComplexInputs_in, weights);
}

Addition::~Addition() {
  delete[] RealWeights;
  RealWeights = nullptr;
  delete[] CplxWeights;
  CplxWeights = nullptr;
}

void Addition::Init(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                    bool ForceCplxOutput) {
  SetName("Addition", false);
  if (NoOfComplexInputs_in > 0 || ForceCplxOutput) {
    Sgl::Component::SetNoOfOutputs(2, true);
    blocks_detail::DefineComplexOutputPorts(*this);
  } else {
    Sgl::Component::SetNoOfOutputs(1, true);
    DefineOutput("out", 0u);
    DefineOutput("out.re", 0u);
  }
  SetNoOfInputs(NoOfRealInputs_in, NoOfComplexInputs_in, true);

  for (unsigned k = 1; k <= NoOfRealInputs_in; ++k) {
    DefineInput(Numbered("real_in", k), k - 1);
    DefineInput(Numbered("in", k), k - 1);
    DefineInput(Numbered("in", k, ".re"), k - 1);
  }
  for (unsigned k = 1; k <= NoOfComplexInputs_in; ++k) {
    const unsigned m = NoOfRealInputs_in + k;
    const unsigned r = NoOfRealInputs_in + 2 * (k - 1);
    const unsigned i = r + 1;
    DefineInput(Numbered("cplx_in", k), r, i);
    DefineInput(Numbered("in", m), r, i);
    DefineInput(Numbered("cplx_in", k, ".re"), r);
    DefineInput(Numbered("cplx_in", k, ".im"), i);
    DefineInput(Numbered("in", m, ".re"), r);
    DefineInput(Numbered("in", m, ".im"), i);
  }

  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);

  InitialSum_real = InitialSum_imag = 0;
  State_real = InitialSum_real;
  State_imag = InitialSum_imag;
  NoOfInputsProcessed = InitialNoOfInputsProcessed;
  RealWeights = nullptr;
  CplxWeights = nullptr;
}

void Addition::SetRealWeights(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                              Sgl::Float_ptr weights) {
  if (weights == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::Addition::Addition" << Sgl::e::LogMode::second
             << "weights == NULL - inputs are summed without weights" << std::endl;
    Execute_ptr = InputExecute;
    return;
  }
  RealWeights = new Sgl::Float[NoOfInputs];
  for (unsigned k = 0; k < NoOfRealInputs_in; ++k) RealWeights[k] = weights[k];
  for (unsigned j = 0; j < NoOfComplexInputs_in; ++j) {
    RealWeights[NoOfRealInputs_in + 2 * j] = weights[NoOfRealInputs_in + j];
    RealWeights[NoOfRealInputs_in + 2 * j + 1] = weights[NoOfRealInputs_in + j];
  }
  Execute_ptr = InputExecute_RealWeights;
}

void Addition::SetCplxWeights(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                              Sgl::Complex_ptr weights) {
  if (weights == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::Addition::Addition" << Sgl::e::LogMode::second
             << "weights == NULL - inputs are summed without weights" << std::endl;
    Execute_ptr = InputExecute;
    return;
  }
  CplxWeights = new Sgl::Complex[NoOfInputs];
  for (unsigned k = 0; k < NoOfRealInputs_in; ++k) CplxWeights[k] = weights[k];
  for (unsigned j = 0; j < NoOfComplexInputs_in; ++j) {
    CplxWeights[NoOfRealInputs_in + 2 * j] = weights[NoOfRealInputs_in + j];
    CplxWeights[NoOfRealInputs_in + 2 * j + 1] = weights[NoOfRealInputs_in + j];
  }
  Execute_ptr = InputExecute_CplxWeights;
}

// A line carries an imaginary part when it lies in the complex area and its parity differs from
// the parity of the first complex line.
inline bool Addition::IsImagLine(unsigned InputNo) const {
  return InputNo >= NoOfRealInputs && ((InputNo & 1u) != 0) != IsComplex_real_odd;
}

inline void Addition::Emit() {
  SGL_EMIT(this, 0, State_real);
  State_real = InitialSum_real;
  if (NoOfOutputs == 2) {
    SGL_EMIT(this, 1, State_imag);
    State_imag = InitialSum_imag;
  }
  NoOfInputsProcessed = InitialNoOfInputsProcessed;
}

void Addition::InputExecute(INPUT_EXECUTE_ARGS) {
  Addition* self = static_cast<Addition*>(block);
  if (self->IsImagLine(InputNo))
    self->State_imag += value;
  else
    self->State_real += value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->Emit();
}

void Addition::InputExecute_RealWeights(INPUT_EXECUTE_ARGS) {
  Addition* self = static_cast<Addition*>(block);
  const Sgl::Float weighted = self->RealWeights[InputNo] * value;
  if (self->IsImagLine(InputNo))
    self->State_imag += weighted;
  else
    self->State_real += weighted;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->Emit();
}

void Addition::InputExecute_CplxWeights(INPUT_EXECUTE_ARGS) {
  Addition* self = static_cast<Addition*>(block);
  const Sgl::Complex w = self->CplxWeights[InputNo];
  if (self->IsImagLine(InputNo)) {
    self->State_imag += w.re * value;
    self->State_real -= w.im * value;
  } else {
    self->State_real += w.re * value;
    self->State_imag += w.im * value;
  }
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->Emit();
}

void Addition::RecalculateInitials() {
  InitialSum_real = InitialSum_imag = 0;
  for (unsigned ind = 0; ind < NoOfInputs; ++ind) {
    if (!IsConstantInput[ind]) continue;
    const Sgl::Float c = ConstantInputValues[ind];
    const bool imag = IsImagLine(ind);
    if (CplxWeights != nullptr) {
      const Sgl::Complex w = CplxWeights[ind];
      if (imag) {
        InitialSum_imag += c * w.re;
        InitialSum_real -= c * w.im;
      } else {
        InitialSum_real += c * w.re;
        InitialSum_imag += c * w.im;
      }
    } else {
      const Sgl::Float term = (RealWeights != nullptr) ? c * RealWeights[ind] : c;
      if (imag)
        InitialSum_imag += term;
      else
        InitialSum_real += term;
    }
  }
  State_real = InitialSum_real;
  State_imag = InitialSum_imag;
}

// ---------------------------------------------------------------------------------------------
// Amplifier

Amplifier::Amplifier(Sgl::Float alfa, unsigned NoOfInputs_in, bool AreInputsComplex)
    : ind(0), temp_inputs(nullptr) {
  CplxCoeficient = Sgl::Complex(0.0f, 0.0f);
  IsGainComplex = false;
  SetName("Amplifier", false);
  const unsigned lines = AreInputsComplex ? 2 * NoOfInputs_in : NoOfInputs_in;
  Sgl::Component::SetNoOfOutputs(lines, true);
  SetNoOfInputs(lines, false);
  DefinePorts(NoOfInputs_in, AreInputsComplex, NoOfInputs_in == 1);
  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);
  Coeficient = alfa;
  temp_inputs = nullptr;
  Execute_ptr = InputExecute_real_factor;
  if (NoOfInputs == 1) Execute_ptr = InputExecute_one_real_input_with_real_factor;
}

Amplifier::Amplifier(Sgl::Complex alfa, unsigned NoOfInputs_in, bool AreInputsComplex)
    : ind(0), temp_inputs(nullptr) {
  CplxCoeficient = Sgl::Complex(0.0f, 0.0f);
  SetName("Amplifier", false);
  IsGainComplex = true;
  Sgl::Component::SetNoOfOutputs(2 * NoOfInputs_in, true);
  SetNoOfInputs(AreInputsComplex ? 2 * NoOfInputs_in : NoOfInputs_in, false);
  DefinePorts(NoOfInputs_in, AreInputsComplex, true);
  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);
  Coeficient = 0;
  CplxCoeficient = alfa;
  temp_inputs = nullptr;
  if (AreInputsComplex) {
    temp_inputs = new Sgl::Float[NoOfInputs]();
    Execute_ptr = InputExecute_cplx_inputs_with_cplx_factor;
  } else {
    Execute_ptr = InputExecute_real_inputs_with_cplx_factor;
  }
}

Amplifier::~Amplifier() {
  delete[] temp_inputs;
  temp_inputs = nullptr;
}

// Ports of one channel: the first channel without a number ("in", "out.re", ...), the others as
// "in<k>", "out<k>.im" and so on. A complex gain always makes a complex output pair.
void Amplifier::DefinePorts(unsigned NoOfInputs_in, bool AreInputsComplex,
                            bool FirstChannelPorts) {
  const bool complex_out = AreInputsComplex || IsGainComplex;
  auto define_channel = [&](const std::string& in, const std::string& out, unsigned k) {
    if (AreInputsComplex) {
      DefineInput(in, 2 * k - 2, 2 * k - 1);
      DefineInput(in + ".re", 2 * k - 2);
      DefineInput(in + ".im", 2 * k - 1);
    } else {
      DefineInput(in, k - 1);
      DefineInput(in + ".re", k - 1);
    }
    if (complex_out) {
      DefineOutput(out, 2 * k - 2, 2 * k - 1);
      DefineOutput(out + ".re", 2 * k - 2);
      DefineOutput(out + ".im", 2 * k - 1);
    } else {
      DefineOutput(out, k - 1);
      DefineOutput(out + ".re", k - 1);
    }
  };
  if (FirstChannelPorts) define_channel("in", "out", 1);
  for (ind = 1; ind <= NoOfInputs_in; ++ind)
    define_channel(Numbered("in", ind), Numbered("out", ind), ind);
  ind = 0;

  std::vector<unsigned> all_inputs, all_outputs;
  for (unsigned k = 0; k < NoOfInputs; ++k) all_inputs.push_back(k);
  for (unsigned k = 0; k < NoOfOutputs; ++k) all_outputs.push_back(k);
  DefineInput("in_all", all_inputs);
  DefineOutput("out_all", all_outputs);
}

void Amplifier::SetGain(Sgl::Float gain) {
  if (IsGainComplex)
    CplxCoeficient = Sgl::Complex(gain, 0.0f);
  else
    Coeficient = gain;
}

void Amplifier::SetGain(Sgl::Complex gain) {
  if (IsGainComplex) {
    CplxCoeficient = gain;
    return;
  }
  Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::Amplifier::SetGain" << Sgl::e::LogMode::second
           << "Attemt to set complex gain factor for block with real gain factor" << std::endl;
  Coeficient = gain.re;
}

void Amplifier::InputExecute_one_real_input_with_real_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  SGL_EMIT(self, 0, self->Coeficient * value);
}

void Amplifier::InputExecute_real_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  SGL_EMIT(self, InputNo, self->Coeficient * value);
}

void Amplifier::InputExecute_real_inputs_with_cplx_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  SGL_EMIT(self, 2 * InputNo, self->CplxCoeficient.re * value);
  SGL_EMIT(self, 2 * InputNo + 1, self->CplxCoeficient.im * value);
}

void Amplifier::InputExecute_cplx_inputs_with_cplx_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  self->temp_inputs[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  const Sgl::Complex g = self->CplxCoeficient;
  for (self->ind = 0; self->ind < self->NoOfInputs / 2; ++self->ind) {
    const unsigned i = self->ind;
    const Sgl::Float a = self->temp_inputs[2 * i];
    const Sgl::Float b = self->temp_inputs[2 * i + 1];
    SGL_EMIT(self, 2 * i, a * g.re - b * g.im);
    SGL_EMIT(self, 2 * i + 1, g.re * b + a * g.im);
  }
}

// ---------------------------------------------------------------------------------------------
// MyFunction

MyFunction::MyFunction(unsigned int NumberOfInputs, unsigned int NumberOfOutputs,
                       Sgl::Callback_ptr func_ptr, int CallbackIdentifier) {
  SetName("MyFunction", false);
  if (NumberOfInputs == 0) NumberOfInputs = 1;
  // Both tables start at zero, so an output the routine never writes is emitted as 0.0.
  InputData = new Sgl::Float[NumberOfInputs]();
  SetNoOfInputs(NumberOfInputs, false);
  std::vector<unsigned> lines;
  for (unsigned k = 1; k <= NumberOfInputs; ++k) {
    DefineInput(Numbered("in", k), k - 1);
    lines.push_back(k - 1);
  }
  DefineInput("in", lines);

  OutputData = new Sgl::Float[NumberOfOutputs]();
  Sgl::Component::SetNoOfOutputs(NumberOfOutputs, true);
  lines.clear();
  for (unsigned k = 1; k <= NumberOfOutputs; ++k) {
    DefineOutput(Numbered("out", k), k - 1);
    lines.push_back(k - 1);
  }
  DefineOutput("out", lines);

  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);

  UserCallbackID = CallbackIdentifier;
  UserData = nullptr;
  UserFunction_ptr = func_ptr;
  if (UserFunction_ptr == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::MyFunction::MyFunction"
             << Sgl::e::LogMode::second
             << "func_ptr == NULL - no user function given, the block emits zeros" << std::endl;
    Execute_ptr = InputExecute_no_function;
    return;
  }
  UserFunction_ptr(Sgl::Callback_Init, nullptr, 0, nullptr, &UserData,
                   static_cast<unsigned>(UserCallbackID), this);
  Execute_ptr = InputExecute;
}

MyFunction::~MyFunction() {
  if (UserFunction_ptr != nullptr)
    UserFunction_ptr(Sgl::Callback_Delete, nullptr, 0, nullptr, &UserData,
                     static_cast<unsigned>(UserCallbackID), this);
  delete[] InputData;
  InputData = nullptr;
  delete[] OutputData;
  OutputData = nullptr;
}

void MyFunction::InputExecute(INPUT_EXECUTE_ARGS) {
  MyFunction* self = static_cast<MyFunction*>(block);
  self->InputData[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  self->UserFunction_ptr(self->NoOfInputs, self->InputData, self->NoOfOutputs, self->OutputData,
                         &self->UserData, static_cast<unsigned>(self->UserCallbackID), self);
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) SGL_EMIT(self, k, self->OutputData[k]);
}

void MyFunction::InputExecute_no_function(INPUT_EXECUTE_ARGS) {
  MyFunction* self = static_cast<MyFunction*>(block);
  self->InputData[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) SGL_EMIT(self, k, self->OutputData[k]);
}

}  // namespace u
}  // namespace Sgl
