// K-point discrete Fourier transform of K samples presented in parallel, one per input line
// (or line pair); the K bins leave on 2K lines in the same instant.
#pragma once

#include "Sgl_Fourier.h"
#include "core/component.h"

namespace Sgl {
namespace u {

class FFT final : public Sgl::Block {
 public:
  FFT(unsigned int K_in, bool AreInputsComplex);
  ~FFT() override;

  void RecalculateInitials() override;

 private:
  uint32_t K;
  Sgl::Fourier dft;
  Sgl::Complex_vector input_buffer;
  Sgl::Complex_vector output_buffer;

  static void InputExecute_cplx(INPUT_EXECUTE_ARGS);
  static void InputExecute_real(INPUT_EXECUTE_ARGS);
  // Installed for a size without a transform: 0.0 on every output per complete set.
  static void InputExecute_silent(INPUT_EXECUTE_ARGS);
  inline void TransformAndEmit();
};

}  // namespace u
}  // namespace Sgl
