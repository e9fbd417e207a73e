// Variable fractional-delay interpolation in Farrow structure: a polynomial in the delay
// "eps" whose coefficients are FIR filters over the last N input samples.
#pragma once

#include <vector>

#include "core/component.h"

namespace Sgl {
namespace u {

class Farrow final : public Sgl::Block, public Sgl::Source {
 public:
  // Farrow_coefs_in: N rows of P values; row k weighs x(n - k), column p the power
  // eps^(P - 1 - p).
  Farrow(const bool& IsComplex, const std::vector<Sgl::Float_vector>& Farrow_coefs_in,
         const Sgl::Clock_ptr& InputClock, const Sgl::Clock_ptr& OutputClock);
  ~Farrow() override;

  void Notify(Sgl::Clock_ptr clock) override;

 private:
  uint64_t N_FSD;
  // The last N samples, oldest first, in the buffer of the input's kind (the other is empty).
  Sgl::Float_vector Real_Buffer;
  Sgl::Complex_vector Cplx_Buffer;
  uint64_t Farrow_len;
  std::vector<Sgl::Float_vector> Farrow_coefs;
  Sgl::Complex currentOutput;
  Sgl::Float epsilon;
  bool InputSampleReady;
  bool DelayReady;
  bool IsComplexInput;

  void CalculateOutputSample_real();
  void CalculateOutputSample_cplx();

  static void InputExecute_real(INPUT_EXECUTE_ARGS);
  static void InputExecute_cplx(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
  // Installed when the block cannot interpolate: inputs are taken and dropped, and the output
  // clock (when there is one) gets 0.0 on every line.
  static void InputExecute_drop(INPUT_EXECUTE_ARGS);
  static bool OutputExecute_zeros(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
