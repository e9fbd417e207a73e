// FFT block: one transform per complete set of parallel inputs.
#include "Sgl_logstream.h"
#include "comm/fft_block.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

// Collects one set of K real or complex samples from parallel lines, transforms it and emits K
// complex results. Each arriving line is stored in input_buffer and counted; the line that
// completes the set triggers TransformAndEmit, which also restarts the count. Constant inputs are
// placed in the same buffer by RecalculateInitials. A refused size gets a handler that emits zeros
// for each full set instead. The size check here supports the complex handler, which addresses the
// buffer as plain floats.
static_assert(sizeof(Sgl::Complex) == 2 * sizeof(Sgl::Float),
              "complex inputs are stored as interleaved floats");

FFT::FFT(unsigned int K_in, bool AreInputsComplex) : K(K_in) {
  SetName("FFT", false);
  // 2K output lines; a K that cannot be built is refused like one below two points.
  const bool fits = kit::LinesFit("Sgl::u::FFT::FFT", 2 * uint64_t{K_in}, 2);
  // K falls back to 1 so that the ports and buffers below can still be built; the block then takes
  // the silent handler.
  if (!fits) K = 1;
  SetNoOfInputs(AreInputsComplex ? 2 * K : K, true);
  kit::PortList inputs, outputs;
  kit::AddNumbered(inputs, "in", K, AreInputsComplex);
  kit::DefineInputs(*this, inputs);
  Sgl::Component::SetNoOfOutputs(2 * K, true);
  kit::AddNumbered(outputs, "out", K, true);
  kit::DefineOutputs(*this, outputs);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  input_buffer.assign(K, Sgl::Complex());
  output_buffer.assign(K, Sgl::Complex());
  if (!fits) {
    Execute_ptr = InputExecute_silent;
    return;
  }
  if (K < 2) {
    // The engine has no transform below two points.
    Sgl::LogError("Sgl::u::FFT::FFT") << "K_in (=" << K_in << ") must be at least 2" << std::endl;
    Execute_ptr = InputExecute_silent;
    return;
  }
  // The engine is sized before a transforming handler is installed, so no input can reach it
  // unprepared.
  dft.resize(K);
  Execute_ptr = AreInputsComplex ? InputExecute_cplx : InputExecute_real;
}

FFT::~FFT() {}

void FFT::RecalculateInitials() {
  if (!IsUsingConstants) return;
  // The input kind is recovered from the line count: 2K lines mean complex pairs, K lines mean
  // real values.
  const bool complex_inputs = NoOfInputs == 2 * K;
  for (uint32_t line = 0; line < NoOfInputs && line < IsConstantInput.size(); ++line) {
    if (!IsConstantInput[line]) continue;
    // Input handlers write just the line that arrives, so a constant stored here does not have to
    // be delivered again with each set.
    const Sgl::Float v = ConstantInputValues[line];
    if (complex_inputs) {
      if (line % 2 == 0)
        input_buffer[line / 2].re = v;
      else
        input_buffer[line / 2].im = v;
    } else {
      input_buffer[line].re = v;
    }
  }
}

inline void FFT::TransformAndEmit() {
  dft.DFT(K, input_buffer, output_buffer);
  const Sgl::Complex* X = output_buffer.data();
  for (uint32_t m = 0; m < K; ++m) EmitPair(X[m], 2 * m);
  NoOfInputsProcessed = InitialNoOfInputsProcessed;
}

void FFT::InputExecute_cplx(INPUT_EXECUTE_ARGS) {
  FFT* self = static_cast<FFT*>(block);
  // Line j is float j of the interleaved (re, im) storage.
  reinterpret_cast<Sgl::Float*>(self->input_buffer.data())[InputNo] = value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->TransformAndEmit();
}

void FFT::InputExecute_real(INPUT_EXECUTE_ARGS) {
  FFT* self = static_cast<FFT*>(block);
  // Just the real part is written; the imaginary parts were set to zero in the constructor.
  self->input_buffer[InputNo].re = value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->TransformAndEmit();
}

void FFT::InputExecute_silent(INPUT_EXECUTE_ARGS) {
  FFT* self = static_cast<FFT*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  // The count restarts here as in TransformAndEmit, so zeros go out once per full set.
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  for (uint32_t k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
}

}  // namespace u
}  // namespace Sgl
