// Signal-to-noise estimates of PSK symbols from the mean magnitude of their components.
// All ratios are linear power ratios.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

// One estimate per BPSK symbol: the signal level averaged over the last segment_size symbols,
// the noise of the current symbol alone.
class BPSK_SNR_estimator final : public Sgl::Block {
 public:
  explicit BPSK_SNR_estimator(int segment_size);
  ~BPSK_SNR_estimator() override;

 private:
  int32_t SegmentSize;
  Sgl::Float_vector RealBuffer;
  int32_t current_ind;
  Sgl::Float Input_Real;
  Sgl::Float Input_Imag;
  Sgl::Float EstimatedSNR;
  Sgl::Float RunningSum;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  // Installed for an unusable window: 0.0 per complete symbol.
  static void InputExecute_silent(INPUT_EXECUTE_ARGS);
};

}  // namespace u

namespace f {
// BPSK and QPSK estimates of a whole buffer of buffer_size symbols (re, im in turn).
void PSK_SNR_estimator(const int& buffer_size, const Sgl::Float_vector& buffer,
                       Sgl::Float& BPSK_SNR, Sgl::Float& QPSK_SNR);
}  // namespace f
}  // namespace Sgl
