// Product blocks: multiplication of real and complex inputs, and powers of one signal.
#pragma once

#include <cstdint>
#include <vector>

#include "Sgl_types.h"
#include "core/component.h"

namespace Sgl {
namespace u {

// Multiplies real lines and complex inputs (line pairs, real part first). The latest value of
// every line is kept and the product is formed once per complete set, in line order, so the
// result does not depend on the order in which the samples arrive. The output is complex when
// there is a complex input.
class Multiplication final : public Sgl::Block {
 public:
  Multiplication(unsigned NoOfRealInputs_in, unsigned NoOfComplexInputs_in);
  ~Multiplication() override;

 private:
  std::vector<Sgl::Float> State;
  Sgl::Float State_Re;
  Sgl::Float State_Im;

  void RecalculateInitials() override;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Multiplies real lines only: every sample goes at once into a running product, which starts
// from the product of the constant inputs.
class RealMultiplication final : public Sgl::Block {
 public:
  explicit RealMultiplication(unsigned NoOfRealInputs_in);
  ~RealMultiplication() override;

 private:
  Sgl::Float State;
  Sgl::Float RealInitialValue;

  void RecalculateInitials() override;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Raises one real signal to an integer or real exponent, or one complex signal (a line pair)
// to a non-negative integer exponent. Note: pass a float literal (0.5f) for a real exponent;
// a double literal is ambiguous between the int and the float form.
class Power final : public Sgl::Block {
 public:
  explicit Power(int factor);
  Power(bool IsComplex, int factor);
  explicit Power(Sgl::Float factor);
  Power(bool IsComplex, Sgl::Float factor);
  ~Power() override;

 private:
  int IntFactor;
  Sgl::Float RealFactor;
  int ind;
  Sgl::Complex in_value;
  Sgl::Complex out_value;

  void Init(bool IsComplex);
  void ChooseIntRoutine(bool IsComplex, int factor);

  static void InputExecute_Power2_real(INPUT_EXECUTE_ARGS);
  static void InputExecute_Power2_cplx(INPUT_EXECUTE_ARGS);
  static void InputExecute_PowerInt_real(INPUT_EXECUTE_ARGS);
  static void InputExecute_PowerInt_cplx(INPUT_EXECUTE_ARGS);
  static void InputExecute_PowerReal_real(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
