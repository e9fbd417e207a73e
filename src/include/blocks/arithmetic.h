// Arithmetic blocks: adder, gain and the user-function block.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

// Sums real lines and complex inputs (line pairs, real part first), optionally weighted by
// real or complex factors, and emits the sum once per complete set of inputs. Nothing is
// stored per line: every sample is added at once into a running sum; constant inputs are
// folded into the value the sums restart from.
//
// Note: `Addition(2, 0)` is ambiguous in C++ (0 is also a null weight pointer); write
// `Addition(2u, 0u)` or just `Addition(2u)`.
class Addition final : public Sgl::Block {
 public:
  Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in = 0);
  Addition(unsigned NoOfRealInputs_in, Sgl::Float_ptr weights);
  Addition(unsigned NoOfRealInputs_in, Sgl::Complex_ptr weights);
  Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in, Sgl::Float_ptr weights);
  Addition(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in, Sgl::Complex_ptr weights);

 private:
  Sgl::Float State_real;
  Sgl::Float State_imag;
  Sgl::Float_vector RealWeights;    // empty in the forms without real weights
  Sgl::Complex_vector CplxWeights;  // empty in the forms without complex weights
  Sgl::Float InitialSum_real;
  Sgl::Float InitialSum_imag;

  void Init(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in, bool ForceCplxOutput);
  // Per-line weight tables: a complex input's weight is given once and used for both lines.
  void SetRealWeights(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                      Sgl::Float_ptr weights);
  void SetCplxWeights(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in,
                      Sgl::Complex_ptr weights);
  bool IsImagLine(unsigned InputNo) const;
  void Emit();
  void RecalculateInitials() override;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static void InputExecute_RealWeights(INPUT_EXECUTE_ARGS);
  static void InputExecute_CplxWeights(INPUT_EXECUTE_ARGS);
};

// Multiplies every channel (one real line or a complex pair) by one real or complex gain.
// Except for a complex gain on complex channels, every sample is scaled and emitted the moment
// it arrives.
class Amplifier final : public Sgl::Block {
 public:
  Amplifier(Sgl::Float alfa, unsigned NoOfInputs_in = 1, bool AreInputsComplex = false);
  Amplifier(Sgl::Complex alfa, unsigned NoOfInputs_in = 1, bool AreInputsComplex = false);

  void SetGain(Sgl::Float gain);
  void SetGain(Sgl::Complex gain);

 private:
  unsigned ind;
  Sgl::Float_vector temp_inputs;  // complex gain on complex channels only
  bool IsGainComplex;
  Sgl::Float Coeficient;
  Sgl::Complex CplxCoeficient;

  void DefinePorts(unsigned NoOfInputs_in, bool AreInputsComplex, bool FirstChannelPorts);

  static void InputExecute_one_real_input_with_real_factor(INPUT_EXECUTE_ARGS);
  static void InputExecute_real_factor(INPUT_EXECUTE_ARGS);
  static void InputExecute_real_inputs_with_cplx_factor(INPUT_EXECUTE_ARGS);
  static void InputExecute_cplx_inputs_with_cplx_factor(INPUT_EXECUTE_ARGS);
};

// A block whose processing is a client routine: it collects one sample per input line, hands
// the set to the routine and emits what the routine wrote. The routine is also called once at
// creation (input count Sgl::Callback_Init) and once at destruction (Sgl::Callback_Delete).
class MyFunction final : public Sgl::Block {
 public:
  MyFunction(unsigned int NumberOfInputs, unsigned int NumberOfOutputs, Sgl::Callback_ptr func_ptr,
             int CallbackIdentifier = 0);
  ~MyFunction() override;

 private:
  int UserCallbackID;
  Sgl::Callback_ptr UserFunction_ptr;
  Sgl::void_ptr UserData;
  Sgl::Float_vector InputData;
  Sgl::Float_vector OutputData;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  // Installed when no routine was given: keeps the diagram running with zero outputs.
  static void InputExecute_no_function(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
