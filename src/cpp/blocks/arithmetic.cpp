// Adder, gain and user-function blocks.
#include "blocks/arithmetic.h"

#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

namespace {

// A count of lines that cannot be built leaves one real input (and its weight).
void CheckAdderCounts(unsigned& real, unsigned& complex) {
  // A complex input takes two lines, so 1 real and 2 complex inputs need 5. The sum is formed in
  // 64 bits because doubling a large 32-bit count could wrap and pass the test.
  if (kit::LinesFit("Sgl::u::Addition::Addition", uint64_t{real} + 2 * uint64_t{complex}, 1))
    return;
  real = 1;
  complex = 0;
}

// The lines of a gain: one or a pair per channel on the inputs, a pair with a complex gain on
// the outputs. A count that cannot be built leaves one channel.
void CheckGainChannels(unsigned& channels, bool complex) {
  if (!kit::LinesFit("Sgl::u::Amplifier::Amplifier", uint64_t{channels} * (complex ? 2 : 1),
                     complex ? 2 : 1))
    channels = 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Addition

Addition::Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in) {
  // The counts are checked before Init uses them, and the handler is chosen last. The other
  // constructors follow the same order, with the weight setters choosing the handler.
  CheckAdderCounts(NoOfRealInputs_in, NoOfComplexInputs_in);
  Init(NoOfRealInputs_in, NoOfComplexInputs_in, false);
  Execute_ptr = InputExecute;
}

Addition::Addition(unsigned NoOfRealInputs_in, Sgl::Float_ptr weights) {
  unsigned none = 0;
  // The check may cut the count to 1, and then only the first weight is read. The variable none is
  // there because the check takes both counts by reference.
  CheckAdderCounts(NoOfRealInputs_in, none);
  Init(NoOfRealInputs_in, 0, false);
  SetRealWeights(NoOfRealInputs_in, 0, weights);
}

Addition::Addition(unsigned NoOfRealInputs_in, Sgl::Complex_ptr weights) {
  unsigned none = 0;
  CheckAdderCounts(NoOfRealInputs_in, none);
  // Complex weights give real inputs an imaginary part, so a complex output is forced even without
  // complex inputs.
  Init(NoOfRealInputs_in, 0, true);
  SetCplxWeights(NoOfRealInputs_in, 0, weights);
}

// Expects one weight per input, not per line: first those of the real inputs, then one for each
// complex input.
Addition::Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                   Sgl::Float_ptr weights) {
  CheckAdderCounts(NoOfRealInputs_in, NoOfComplexInputs_in);
  Init(NoOfRealInputs_in, NoOfComplexInputs_in, false);
  SetRealWeights(NoOfRealInputs_in, NoOfComplexInputs_in, weights);
}

Addition::Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                   Sgl::Complex_ptr weights) {
  CheckAdderCounts(NoOfRealInputs_in, NoOfComplexInputs_in);
  Init(NoOfRealInputs_in, NoOfComplexInputs_in, true);
  SetCplxWeights(NoOfRealInputs_in, NoOfComplexInputs_in, weights);
}

// Builds outputs, inputs, ports and the clock group, and sets the sums. It does not choose a
// handler, so each constructor must set Execute_ptr afterwards.
void Addition::Init(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                    bool ForceCplxOutput) {
  SetName("Addition", false);
  const bool complex_out = NoOfComplexInputs_in > 0 || ForceCplxOutput;
  Sgl::Component::SetNoOfOutputs(complex_out ? 2 : 1, true);
  kit::DefineOutputs(*this, kit::Channel("out", complex_out));
  SetNoOfInputs(NoOfRealInputs_in, NoOfComplexInputs_in, true);

  kit::DefineInputs(*this, kit::RealAndComplexInputs(NoOfRealInputs_in, NoOfComplexInputs_in));

  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  InitialSum_real = InitialSum_imag = 0;
  State_real = InitialSum_real;
  State_imag = InitialSum_imag;
  NoOfInputsProcessed = InitialNoOfInputsProcessed;
}

// Spreads the weights from one per input to one per line, so that the handler can look them up by
// line number without telling real and complex inputs apart. The values are copied; the caller's
// array is not used afterwards.
void Addition::SetRealWeights(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                              Sgl::Float_ptr weights) {
  // Without weights the table stays empty, which RecalculateInitials also takes as "unweighted",
  // so constants and arriving samples are treated alike.
  if (weights == nullptr) {
    Sgl::LogError("Sgl::u::Addition::Addition")
        << "weights == NULL - inputs are summed without weights" << std::endl;
    Execute_ptr = InputExecute;
    return;
  }
  RealWeights.assign(NoOfInputs, 0.0f);
  for (unsigned k = 0; k < NoOfRealInputs_in; ++k) RealWeights[k] = weights[k];
  // Both lines of a complex input get the same weight: 1 real and 2 complex inputs with weights 2,
  // 3, 4 give the table 2, 3, 3, 4, 4.
  for (unsigned j = 0; j < NoOfComplexInputs_in; ++j) {
    RealWeights[NoOfRealInputs_in + 2 * j] = weights[NoOfRealInputs_in + j];
    RealWeights[NoOfRealInputs_in + 2 * j + 1] = weights[NoOfRealInputs_in + j];
  }
  Execute_ptr = InputExecute_RealWeights;
}

// Same layout as in SetRealWeights. Each line of a pair holds the full complex weight, because
// each of them adds to both sums.
void Addition::SetCplxWeights(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                              Sgl::Complex_ptr weights) {
  if (weights == nullptr) {
    Sgl::LogError("Sgl::u::Addition::Addition")
        << "weights == NULL - inputs are summed without weights" << std::endl;
    Execute_ptr = InputExecute;
    return;
  }
  CplxWeights.assign(NoOfInputs, Sgl::Complex());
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

// Sends the finished sums and restarts them from the share of the constant inputs, so that
// constants count in each step although they never arrive. The second output exists only for a
// complex result.
inline void Addition::Emit() {
  EmitSample(0, State_real);
  State_real = InitialSum_real;
  if (NoOfOutputs == 2) {
    EmitSample(1, State_imag);
    State_imag = InitialSum_imag;
  }
  NoOfInputsProcessed = InitialNoOfInputsProcessed;
}

// Adds each sample to the sum of its part and emits once all lines are in. Since only the count
// matters, the lines may arrive in any order.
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
  // The line number indexes the table directly, so it must be below NoOfInputs, the size
  // SetRealWeights gave the table.
  const Sgl::Float weighted = self->RealWeights.data()[InputNo] * value;
  if (self->IsImagLine(InputNo))
    self->State_imag += weighted;
  else
    self->State_real += weighted;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->Emit();
}

void Addition::InputExecute_CplxWeights(INPUT_EXECUTE_ARGS) {
  Addition* self = static_cast<Addition*>(block);
  const Sgl::Complex w = self->CplxWeights.data()[InputNo];
  // An imaginary sample is multiplied by i as well, so the weight's imaginary part lands in the
  // real sum with a minus sign: weight 2 + 3i and value 5 add 10 to the imaginary sum and take 15
  // from the real one.
  if (self->IsImagLine(InputNo)) {
    self->State_imag += w.re * value;
    self->State_real -= w.im * value;
  } else {
    // A real sample only scales the weight: 2 + 3i and value 5 add 10 and 15.
    self->State_real += w.re * value;
    self->State_imag += w.im * value;
  }
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->Emit();
}

// Works out what the constant inputs add to each result, by the same rules as the three handlers;
// a change to the arithmetic there must be repeated here. The running sums restart from the new
// values.
void Addition::RecalculateInitials() {
  InitialSum_real = InitialSum_imag = 0;
  for (unsigned ind = 0; ind < NoOfInputs; ++ind) {
    if (!IsConstantInput[ind]) continue;
    const Sgl::Float c = ConstantInputValues[ind];
    const bool imag = IsImagLine(ind);
    // The constructors fill at most one of the two tables, so an empty table tells which kind of
    // weighting is in use.
    if (!CplxWeights.empty()) {
      const Sgl::Complex w = CplxWeights[ind];
      if (imag) {
        InitialSum_imag += c * w.re;
        InitialSum_real -= c * w.im;
      } else {
        InitialSum_real += c * w.re;
        InitialSum_imag += c * w.im;
      }
    } else {
      const Sgl::Float term = !RealWeights.empty() ? c * RealWeights[ind] : c;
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

Amplifier::Amplifier(Sgl::Float alfa, unsigned NoOfInputs_in, bool AreInputsComplex) : ind(0) {
  CplxCoeficient = Sgl::Complex(0.0f, 0.0f);
  // Must be set before DefinePorts, which reads it to decide whether the outputs are pairs.
  IsGainComplex = false;
  SetName("Amplifier", false);
  CheckGainChannels(NoOfInputs_in, AreInputsComplex);
  const unsigned lines = AreInputsComplex ? 2 * NoOfInputs_in : NoOfInputs_in;
  Sgl::Component::SetNoOfOutputs(lines, true);
  SetNoOfInputs(lines, false);
  // The ports without a number are added only for a single channel here; the constructor with a
  // complex gain always adds them.
  DefinePorts(NoOfInputs_in, AreInputsComplex, NoOfInputs_in == 1);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  Coeficient = alfa;
  Execute_ptr = InputExecute_real_factor;
  // With one line the output number is always 0, so a handler that does not use InputNo is enough.
  if (NoOfInputs == 1) Execute_ptr = InputExecute_one_real_input_with_real_factor;
}

Amplifier::Amplifier(Sgl::Complex alfa, unsigned NoOfInputs_in, bool AreInputsComplex) : ind(0) {
  CplxCoeficient = Sgl::Complex(0.0f, 0.0f);
  SetName("Amplifier", false);
  IsGainComplex = true;
  // Checked as complex even for real inputs, because the outputs are pairs in any case: 3 real
  // inputs need 6 output lines.
  CheckGainChannels(NoOfInputs_in, true);
  Sgl::Component::SetNoOfOutputs(2 * NoOfInputs_in, true);
  SetNoOfInputs(AreInputsComplex ? 2 * NoOfInputs_in : NoOfInputs_in, false);
  DefinePorts(NoOfInputs_in, AreInputsComplex, true);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  Coeficient = 0;
  CplxCoeficient = alfa;
  // Real inputs can be scaled one by one. Complex inputs need both halves of a pair for either
  // output, so their samples are collected first.
  if (AreInputsComplex) {
    temp_inputs.assign(NoOfInputs, 0.0f);
    Execute_ptr = InputExecute_cplx_inputs_with_cplx_factor;
  } else {
    Execute_ptr = InputExecute_real_inputs_with_cplx_factor;
  }
}

// Ports of one channel: the first channel without a number ("in", "out.re", ...), the others as
// "in<k>", "out<k>.im" and so on. A complex gain always makes a complex output pair.
void Amplifier::DefinePorts(unsigned NoOfInputs_in, bool AreInputsComplex, bool FirstChannelPorts) {
  const bool complex_out = AreInputsComplex || IsGainComplex;
  kit::PortList inputs, outputs;
  if (FirstChannelPorts) {
    kit::AddChannel(inputs, "in", AreInputsComplex, 0);
    kit::AddChannel(outputs, "out", complex_out, 0);
  }
  kit::AddNumbered(inputs, "in", NoOfInputs_in, AreInputsComplex);
  kit::AddNumbered(outputs, "out", NoOfInputs_in, complex_out);
  kit::AddAll(inputs, "in_all", NoOfInputs);
  kit::AddAll(outputs, "out_all", NoOfOutputs);
  kit::DefineInputs(*this, inputs);
  kit::DefineOutputs(*this, outputs);
}

// A block with a complex gain keeps its handler and gets the imaginary part 0, so its output
// remains a pair.
void Amplifier::SetGain(Sgl::Float gain) {
  if (IsGainComplex)
    CplxCoeficient = Sgl::Complex(gain, 0.0f);
  else
    Coeficient = gain;
}

// A block with a real gain has no place for an imaginary part: a gain of 2 + 3i is logged as an
// error and applied as 2.
void Amplifier::SetGain(Sgl::Complex gain) {
  if (IsGainComplex) {
    CplxCoeficient = gain;
    return;
  }
  Sgl::LogError("Sgl::u::Amplifier::SetGain")
      // [sic]
      << "Attemt to set complex gain factor for block with real gain factor" << std::endl;
  Coeficient = gain.re;
}

void Amplifier::InputExecute_one_real_input_with_real_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  self->EmitSample(0, self->Coeficient * value);
}

// Each line is scaled and passed on at once, without waiting for the others. For complex inputs
// this is still right, since a real gain scales both halves separately.
void Amplifier::InputExecute_real_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  self->EmitSample(InputNo, self->Coeficient * value);
}

// Input k feeds outputs 2k and 2k + 1. With gain 3 + 4i, the value 2 on input 1 gives 6 on output
// 2 and 8 on output 3.
void Amplifier::InputExecute_real_inputs_with_cplx_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  self->EmitSample(2 * InputNo, self->CplxCoeficient.re * value);
  self->EmitSample(2 * InputNo + 1, self->CplxCoeficient.im * value);
}

// Stores the samples until the whole set has arrived, then emits all channels in one go.
void Amplifier::InputExecute_cplx_inputs_with_cplx_factor(INPUT_EXECUTE_ARGS) {
  Amplifier* self = static_cast<Amplifier*>(block);
  Sgl::Float* in = self->temp_inputs.data();
  in[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  const Sgl::Complex g = self->CplxCoeficient;
  for (self->ind = 0; self->ind < self->NoOfInputs / 2; ++self->ind) {
    const unsigned i = self->ind;
    // Complex product of sample and gain: for 1 + 2i and gain 3 + 4i the outputs are 1 * 3 - 2 * 4
    // = -5 and 3 * 2 + 1 * 4 = 10.
    const Sgl::Float a = in[2 * i];
    const Sgl::Float b = in[2 * i + 1];
    self->EmitSample(2 * i, a * g.re - b * g.im);
    self->EmitSample(2 * i + 1, g.re * b + a * g.im);
  }
}

// ---------------------------------------------------------------------------------------------
// MyFunction

MyFunction::MyFunction(unsigned int NumberOfInputs, unsigned int NumberOfOutputs,
                       Sgl::Callback_ptr func_ptr, int CallbackIdentifier) {
  SetName("MyFunction", false);
  if (!kit::LinesFit("Sgl::u::MyFunction::MyFunction", NumberOfInputs, 1)) NumberOfInputs = 1;
  if (!kit::LinesFit("Sgl::u::MyFunction::MyFunction", NumberOfOutputs, 1)) NumberOfOutputs = 1;
  // At least one input is needed, because the outputs are produced only when samples arrive.
  if (NumberOfInputs == 0) NumberOfInputs = 1;
  // Both tables start at zero, so an output the routine never writes is emitted as 0.0.
  InputData.assign(NumberOfInputs, 0.0f);
  SetNoOfInputs(NumberOfInputs, false);
  kit::DefineInputs(*this, kit::NumberedWithAll("in", NumberOfInputs, false, false));

  OutputData.assign(NumberOfOutputs, 0.0f);
  Sgl::Component::SetNoOfOutputs(NumberOfOutputs, true);
  kit::DefineOutputs(*this, kit::NumberedWithAll("out", NumberOfOutputs, false, false));

  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  UserCallbackID = CallbackIdentifier;
  // Cleared before the first call, which gets its address, so the routine can attach its own data
  // to this block.
  UserData = nullptr;
  UserFunction_ptr = func_ptr;
  if (UserFunction_ptr == nullptr) {
    Sgl::LogError("Sgl::u::MyFunction::MyFunction")
        << "func_ptr == NULL - no user function given, the block emits zeros" << std::endl;
    Execute_ptr = InputExecute_no_function;
    return;
  }
  // The routine is told to set itself up once, before any samples. The first argument carries the
  // code Callback_Init where later calls carry the number of inputs, and the data tables are null.
  UserFunction_ptr(Sgl::Callback_Init, nullptr, 0, nullptr, &UserData,
                   static_cast<unsigned>(UserCallbackID), this);
  Execute_ptr = InputExecute;
}

// Gives the routine the same UserData address again, so it can release what it attached. It is
// skipped when no routine was given, as there was no setup call either.
MyFunction::~MyFunction() {
  if (UserFunction_ptr != nullptr)
    UserFunction_ptr(Sgl::Callback_Delete, nullptr, 0, nullptr, &UserData,
                     static_cast<unsigned>(UserCallbackID), this);
}

// Collects a full set of inputs, calls the routine once for the set and then emits all outputs.
void MyFunction::InputExecute(INPUT_EXECUTE_ARGS) {
  MyFunction* self = static_cast<MyFunction*>(block);
  Sgl::Float* in = self->InputData.data();
  Sgl::Float* out = self->OutputData.data();
  in[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  self->UserFunction_ptr(self->NoOfInputs, in, self->NoOfOutputs, out, &self->UserData,
                         static_cast<unsigned>(self->UserCallbackID), self);
  // The output table is kept between calls, so an output that the routine leaves untouched repeats
  // its last value.
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, out[k]);
}

// Keeps the same timing as InputExecute, one set of outputs per full set of inputs. Nothing here
// writes to the output table, so the zeros from the constructor are sent.
void MyFunction::InputExecute_no_function(INPUT_EXECUTE_ARGS) {
  MyFunction* self = static_cast<MyFunction*>(block);
  self->InputData.data()[InputNo] = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  const Sgl::Float* out = self->OutputData.data();
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, out[k]);
}

}  // namespace u
}  // namespace Sgl
