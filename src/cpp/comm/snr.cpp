// Signal-to-noise estimation of PSK symbols.
#include <cmath>
#include <limits>

#include "Sgl_logstream.h"
#include "comm/snr.h"
#include "kit/block_kit.h"

namespace Sgl {

namespace {
// S / Nz, with a noise-free estimate reported as an infinite ratio (a zero signal as 0) rather
// than NaN.
inline Sgl::Float Ratio(Sgl::Float S, Sgl::Float Nz) {
  if (Nz != 0.0f) return S / Nz;
  return S > 0.0f ? std::numeric_limits<Sgl::Float>::infinity() : 0.0f;
}
}  // namespace

namespace u {

// Takes a symbol as two real lines and emits one SNR value a pair. InputExecute needs SegmentSize
// >= 1 and a RealBuffer of that many slots; where either can't be had, SegmentSize becomes 0 and
// InputExecute_silent is installed instead, so the division by SegmentSize is never reached.
BPSK_SNR_estimator::BPSK_SNR_estimator(int segment_size)
    : SegmentSize(segment_size),
      current_ind(0),
      Input_Real(0.0f),
      Input_Imag(0.0f),
      EstimatedSNR(0.0f),
      RunningSum(0.0f) {
  SetName("BPSK_SNR_estimator", false);
  Sgl::Component::SetNoOfOutputs(1, true);
  SetNoOfInputs(2, false);
  kit::DefineInputs(*this, kit::Channel("in", true));
  kit::DefineOutputs(*this, {{"snr", 0, 1}});
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  // The size is tested here only when positive, since a negative int cast to uint64_t would turn
  // into a huge count; the next branch reports those values.
  if (segment_size >= 1 &&
      !kit::TableFits("Sgl::u::BPSK_SNR_estimator::BPSK_SNR_estimator", "segment",
                      static_cast<uint64_t>(segment_size), "the estimator emits 0.0")) {
    SegmentSize = 0;
    Execute_ptr = InputExecute_silent;
    return;
  }
  if (segment_size < 1) {
    Sgl::LogError("Sgl::u::BPSK_SNR_estimator::BPSK_SNR_estimator")
        << "segment_size (=" << segment_size << ") must be at least 1" << std::endl;
    SegmentSize = 0;
    Execute_ptr = InputExecute_silent;
    return;
  }
  // Zeroed slots agree with RunningSum = 0, so the first pass round the buffer subtracts nothing.
  RealBuffer.assign(static_cast<size_t>(segment_size), 0.0f);
  Execute_ptr = InputExecute;
}

BPSK_SNR_estimator::~BPSK_SNR_estimator() {}

// Estimates the amplitude as the mean of |real| over the last SegmentSize symbols, and the noise
// from the current symbol alone. With SegmentSize 2, the pair (1, 0) gives v = 0.5, S = 0.25, Nz =
// 0.25 and SNR 1; a second (1, 0) gives v = 1, Nz = 0 and an infinite SNR.
void BPSK_SNR_estimator::InputExecute(INPUT_EXECUTE_ARGS) {
  BPSK_SNR_estimator* self = static_cast<BPSK_SNR_estimator*>(block);
  if (!kit::TakePairLine(self->Input_Real, self->Input_Imag, self->NoOfInputsProcessed, 2, InputNo,
                         value))
    return;
  const Sgl::Float a = std::fabs(self->Input_Real);
  Sgl::Float& slot = self->RealBuffer[static_cast<size_t>(self->current_ind)];
  // The oldest magnitude has to leave the sum before its slot is overwritten.
  self->RunningSum -= slot;
  slot = a;
  self->RunningSum += a;
  if (++self->current_ind == self->SegmentSize) self->current_ind = 0;
  // The divisor is the full segment from the start, so slots not filled yet count as zeros.
  const Sgl::Float v = self->RunningSum / static_cast<Sgl::Float>(self->SegmentSize);
  self->Input_Real = a - v;
  const Sgl::Float S = v * v;
  const Sgl::Float Nz = self->Input_Real * self->Input_Real + self->Input_Imag * self->Input_Imag;
  self->EstimatedSNR = Ratio(S, Nz);
  self->EmitSample(0, self->EstimatedSNR);
}

// Emits one 0.0 for every two input values, which keeps the output rate of InputExecute.
void BPSK_SNR_estimator::InputExecute_silent(INPUT_EXECUTE_ARGS) {
  BPSK_SNR_estimator* self = static_cast<BPSK_SNR_estimator*>(block);
  if (++self->NoOfInputsProcessed < 2) return;
  self->NoOfInputsProcessed = 0;
  self->EmitSample(0, 0.0f);
}

}  // namespace u

namespace f {

void PSK_SNR_estimator(const int& buffer_size, const Sgl::Float_vector& buffer,
                       Sgl::Float& BPSK_SNR, Sgl::Float& QPSK_SNR) {
  const char* const where = "Sgl::f::PSK_SNR_estimator";
  if (buffer_size < 1) {
    Sgl::LogError(where) << "buffer_size (=" << buffer_size << ") must be at least 1" << std::endl;
    BPSK_SNR = QPSK_SNR = 0.0f;
    return;
  }
  const size_t n = static_cast<size_t>(buffer_size);
  // Halving the size avoids an overflow of 2 * n. Values beyond the first 2 * n are ignored.
  if (buffer.size() / 2 < n) {
    Sgl::LogError(where) << "buffer holds " << buffer.size() << " values, " << 2 * n
                         << " needed for buffer_size = " << buffer_size << std::endl;
    BPSK_SNR = QPSK_SNR = 0.0f;
    return;
  }
  const Sgl::Float count = static_cast<Sgl::Float>(buffer_size);
  Sgl::Float sum_re = 0.0f, sum_im = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    sum_re += std::fabs(buffer[2 * i]);
    sum_im += std::fabs(buffer[2 * i + 1]);
  }
  const Sgl::Float mean_re = sum_re / count;
  const Sgl::Float mean_im = sum_im / count;

  // BPSK carries its signal on the real axis, so the whole imaginary part counts as noise. For {1,
  // 0, -3, 0} and two symbols v_B = 2, the mean noise is 1 and the ratio 4.
  const Sgl::Float v_B = mean_re;
  Sgl::Float noise_B = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const Sgl::Float d = std::fabs(buffer[2 * i]) - v_B;
    noise_B += d * d + buffer[2 * i + 1] * buffer[2 * i + 1];
  }
  BPSK_SNR = Ratio(v_B * v_B, noise_B / count);

  // QPSK has one amplitude on both axes, hence a signal power of 2 * v_Q^2. The noise is summed
  // over 2 * n values but divided by the symbol count, so both powers are per symbol. The same
  // buffer gives v_Q = 1 and 2 / 3.
  const Sgl::Float v_Q = (mean_re + mean_im) / 2.0f;
  Sgl::Float noise_Q = 0.0f;
  for (size_t i = 0; i < 2 * n; ++i) {
    const Sgl::Float d = std::fabs(buffer[i]) - v_Q;
    noise_Q += d * d;
  }
  QPSK_SNR = Ratio(2.0f * v_Q * v_Q, noise_Q / count);
}

}  // namespace f
}  // namespace Sgl
