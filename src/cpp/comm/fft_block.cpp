// FFT block: one transform per complete set of parallel inputs.
#include <string>

#include "comm_util.h"

namespace Sgl {
namespace u {

namespace {
std::string Port(const char* stem, unsigned k, const char* suffix = "") {
  return std::string(stem) + std::to_string(k) + suffix;
}
}  // namespace

FFT::FFT(unsigned int K_in, bool AreInputsComplex) : K(K_in) {
  SetName("FFT", false);
  if (AreInputsComplex) {
    SetNoOfInputs(2 * K, true);
    for (unsigned k = 1; k <= K; ++k) {
      DefineInput(Port("in", k), 2 * (k - 1), 2 * (k - 1) + 1);
      DefineInput(Port("in", k, ".re"), 2 * (k - 1));
      DefineInput(Port("in", k, ".im"), 2 * (k - 1) + 1);
    }
  } else {
    SetNoOfInputs(K, true);
    for (unsigned k = 1; k <= K; ++k) {
      DefineInput(Port("in", k), k - 1);
      DefineInput(Port("in", k, ".re"), k - 1);
    }
  }
  Sgl::Component::SetNoOfOutputs(2 * K, true);
  for (unsigned k = 1; k <= K; ++k) {
    DefineOutput(Port("out", k), 2 * (k - 1), 2 * (k - 1) + 1);
    DefineOutput(Port("out", k, ".re"), 2 * (k - 1));
    DefineOutput(Port("out", k, ".im"), 2 * (k - 1) + 1);
  }
  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);

  input_buffer.assign(K, Sgl::Complex());
  output_buffer.assign(K, Sgl::Complex());
  if (K < 2) {
    // The engine has no transform below two points.
    Sgl::LogError("Sgl::u::FFT::FFT") << "K_in (=" << K_in << ") must be at least 2" << std::endl;
    Execute_ptr = InputExecute_silent;
    return;
  }
  dft.resize(K);
  Execute_ptr = AreInputsComplex ? InputExecute_cplx : InputExecute_real;
}

FFT::~FFT() {}

void FFT::RecalculateInitials() {
  if (!IsUsingConstants) return;
  const bool complex_inputs = NoOfInputs == 2 * K;
  for (uint32_t line = 0; line < NoOfInputs && line < IsConstantInput.size(); ++line) {
    if (!IsConstantInput[line]) continue;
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
  for (uint32_t m = 0; m < K; ++m) {
    EmitSample(2 * m, X[m].re);
    EmitSample(2 * m + 1, X[m].im);
  }
  NoOfInputsProcessed = InitialNoOfInputsProcessed;
}

void FFT::InputExecute_cplx(INPUT_EXECUTE_ARGS) {
  FFT* self = static_cast<FFT*>(block);
  if (InputNo % 2 == 0)
    self->input_buffer[InputNo / 2].re = value;
  else
    self->input_buffer[InputNo / 2].im = value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->TransformAndEmit();
}

void FFT::InputExecute_real(INPUT_EXECUTE_ARGS) {
  FFT* self = static_cast<FFT*>(block);
  self->input_buffer[InputNo].re = value;
  if (++self->NoOfInputsProcessed != self->NoOfInputs) return;
  self->TransformAndEmit();
}

void FFT::InputExecute_silent(INPUT_EXECUTE_ARGS) {
  FFT* self = static_cast<FFT*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  for (uint32_t k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
}

}  // namespace u
}  // namespace Sgl
