// Filter blocks: FIR, IIR, differentiator and accumulator.
#pragma once

#include "Sgl_vector_code.h"
#include "core/component.h"

namespace Sgl {
namespace u {

// Finite-impulse-response filter on one real line or one complex pair, with real or complex
// coefficients. From the given response it uses every M-th coefficient starting at n0 (one
// polyphase component of a prototype); with L > 1 it realises h(z^L), the response stretched
// with L-1 zeros between taps. Ordinary filtering runs in transposed direct form.
class FIR final : public Sgl::Block {
 public:
  FIR(const Sgl::Float_vector& h_in, int n0 = 0, int M = 1, int L = 1);
  FIR(const Sgl::Complex_vector& h_in, int n0 = 0, int M = 1, int L = 1);
  FIR(bool IsInputComplex, const Sgl::Float_vector& h_in, int n0 = 0, int M = 1, int L = 1);
  FIR(bool IsInputComplex, const Sgl::Complex_vector& h_in, int n0 = 0, int M = 1, int L = 1);

  void Init(bool IsInputComplex, bool AreCoeficientsComplex, unsigned long N_in, const void* h_in,
            int n0, int M, int L);

 private:
  int64_t N;
  int64_t memmove_size;
  int32_t L_step;
  Sgl::Float_vector h;
  Sgl::Complex_vector hC;
  Sgl::Float_vector State;
  Sgl::Complex in_value;

  // The steps of Init, in order; the checks log and return the value taken instead.
  void DefineLayout(bool IsInputComplex, bool AreCoeficientsComplex);
  int CheckedStart(int n0);
  int CheckedDecimation(int M);
  void SetStretch(int L);
  void AllocateState();
  void SelectCoefs(bool AreCoeficientsComplex, const void* h_in, int n0, int M);
  void ChooseRoutine(bool IsInputComplex, bool AreCoeficientsComplex);

  // Complex input: stores one line of the pair; true once the pair is complete.
  bool TakeComplexInput(uint32_t InputNo, Sgl::Float value);

  static void InputExecute_RI_RH1(INPUT_EXECUTE_ARGS);
  // One body, compiled into a routine per variant of the vector code.
  template <Sgl::vec::Variant V>
  static void InputExecute_RI_RH(INPUT_EXECUTE_ARGS);
  static void InputExecute_RI_CH1(INPUT_EXECUTE_ARGS);
  static void InputExecute_RI_CH(INPUT_EXECUTE_ARGS);
  static void InputExecute_CI_RH1(INPUT_EXECUTE_ARGS);
  static void InputExecute_CI_RH(INPUT_EXECUTE_ARGS);
  static void InputExecute_CI_CH1(INPUT_EXECUTE_ARGS);
  static void InputExecute_CI_CH(INPUT_EXECUTE_ARGS);
  static void InputExecute_RI_RH_L(INPUT_EXECUTE_ARGS);
  // No coefficient left after selection: emits 0.0 per complete input so the diagram runs on.
  static void InputExecute_no_coefs(INPUT_EXECUTE_ARGS);
};

// Recursive filter b(z)/a(z) in transposed direct form II, both vectors normalised by a[0], on
// one real line or one complex pair with real or complex coefficients. Without a numerator it
// is the all-pole filter 1/a(z). SetCoefs replaces the coefficients (up to the order fixed at
// construction) and keeps the state.
class IIR final : public Sgl::Block {
 public:
  IIR(Sgl::Float_vector& a_in);
  IIR(Sgl::Float_vector& a_in, Sgl::Float_vector& b_in);
  IIR(bool IsInputComplex, Sgl::Float_vector& a_in);
  IIR(bool IsInputComplex, Sgl::Float_vector& a_in, Sgl::Float_vector& b_in);
  IIR(Sgl::Complex_vector& a_in);
  IIR(Sgl::Complex_vector& a_in, Sgl::Complex_vector& b_in);
  IIR(bool IsInputComplex, Sgl::Complex_vector& a_in);
  IIR(bool IsInputComplex, Sgl::Complex_vector& a_in, Sgl::Complex_vector& b_in);

  bool SetCoefs(Sgl::Float_vector& a_in, Sgl::Float_vector& b_in);
  bool SetCoefs(Sgl::Complex_vector& a_in, Sgl::Complex_vector& b_in);

 private:
  int64_t FilterOrder;
  Sgl::Float_vector a;
  Sgl::Float_vector b;
  Sgl::Complex_vector aC;
  Sgl::Complex_vector bC;
  Sgl::Float_vector State;
  Sgl::Complex in_value;

  template <typename T>
  void Init(bool IsInputComplex, bool AreCoeficientsComplex, T& a_in, T& b_in);
  bool TakeComplexInput(uint32_t InputNo, Sgl::Float value);

  // One body per form, compiled into a routine per variant of the vector code.
  template <Sgl::vec::Variant V>
  static void Step_real_coefs_real_input(INPUT_EXECUTE_ARGS);
  template <Sgl::vec::Variant V>
  static void Step_real_coefs_cplx_input(INPUT_EXECUTE_ARGS);
  template <Sgl::vec::Variant V>
  static void Step_cplx_coefs_real_input(INPUT_EXECUTE_ARGS);
  template <Sgl::vec::Variant V>
  static void Step_cplx_coefs_cplx_input(INPUT_EXECUTE_ARGS);
  static void InputExecute_real_coefs_real_input_zero_order(INPUT_EXECUTE_ARGS);
  static void InputExecute_real_coefs_cplx_input_zero_order(INPUT_EXECUTE_ARGS);
  static void InputExecute_cplx_coefs_real_input_zero_order(INPUT_EXECUTE_ARGS);
  static void InputExecute_cplx_coefs_cplx_input_zero_order(INPUT_EXECUTE_ARGS);
};

// First difference y(n) = x(n) - x(n-1) of every line, each line on its own.
class Differator final : public Sgl::Block {
 public:
  Differator(int NoOfInputs_in, bool IsInputComplex);

  void SetInitialState(Sgl::Float State_init);
  void SetInitialState(Sgl::Float State_init_re, Sgl::Float State_init_im);
  void SetInitialState(Sgl::Complex State_init);
  void SetInitialState(const Sgl::Float_vector& State_init);

 private:
  // One value per line; a real or a complex channel keeps it in the block.
  Sgl::SmallTable<Sgl::Float, 2> State;

  void DefineLayout(int NoOfInputs_in, bool IsInputComplex);
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Running sum of every line: classic s(n) = s(n-1) + x(n), or leaky s(n) = lambda*s(n-1) + x(n)
// with the output (1 - lambda)*s(n).
class Accumulator final : public Sgl::Block {
 public:
  Accumulator(int NoOfInputs_in, bool IsInputComplex);
  Accumulator(Sgl::Float lambda_in, int NoOfInputs_in, bool IsInputComplex);

  void SetInitialState(Sgl::Float State_init);
  void SetInitialState(Sgl::Float State_init_re, Sgl::Float State_init_im);
  void SetInitialState(Sgl::Complex State_init);
  void SetInitialState(const Sgl::Float_vector& State_init);

 private:
  Sgl::Float lambda;
  Sgl::Float one_minus_lambda;
  Sgl::SmallTable<Sgl::Float, 2> State;  // as the differentiator's

  void Init(int NoOfInputs_in, Sgl::Float lambda_in, bool IsInputComplex);
  void DefineLayout(int NoOfInputs_in, bool IsInputComplex);

  static void InputExecute_classic(INPUT_EXECUTE_ARGS);
  static void InputExecute_leakage(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
