// FIR filter block.
//
// The transposed-form state update s[i] = h[i+1]*x + s[i+1] reads only entries that are written
// later in the same pass, so each loop below is a plain pass over contiguous, non-aliased arrays
// that the compiler may vectorise; every output still sees exactly the same float operations in
// the same order (no contraction: the build keeps -ffp-contract=off).
#include <cstring>

#include "block_util.h"
#include "blocks/filters.h"

namespace Sgl {
namespace u {

namespace {

static_assert(sizeof(Sgl::Complex) == 2 * sizeof(Sgl::Float), "Complex must be two packed floats");

// s[i] = h[i+1]*x + s[i+1] for i = 0 .. count-1 (each entry reads the old value of the next).
inline void TransposedUpdate(Sgl::Float* __restrict s, const Sgl::Float* __restrict h, Sgl::Float x,
                             int64_t count) {
  for (int64_t i = 0; i < count; ++i) s[i] = h[i + 1] * x + s[i + 1];
}

// The same on interleaved re/im partial sums with one real factor per tap (real coefficients on
// a complex input, or complex coefficients on a real input, where `h` is interleaved as well and
// `h_step` is 2).
inline void TransposedUpdatePairs(Sgl::Float* __restrict s, const Sgl::Float* __restrict h_re,
                                  const Sgl::Float* __restrict h_im, int64_t h_step,
                                  Sgl::Float x_re, Sgl::Float x_im, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    s[2 * i] = h_re[(i + 1) * h_step] * x_re + s[2 * i + 2];
    s[2 * i + 1] = h_im[(i + 1) * h_step] * x_im + s[2 * i + 3];
  }
}

// s[2i] = re(u*h[i+1]) + s[2i+2] and s[2i+1] = im(u*h[i+1]) + s[2i+3], the product formed
// exactly as the Complex operator forms it. The two parts are written in separate passes on purpose: in one
// loop, the vectoriser pairs the real part (a difference) and the imaginary part (a sum) into
// alternating add/sub lanes, which the x86 back end then fuses with the products into
// vfmaddsub even under -ffp-contract=off, changing the last bits with -march=x86-64-v3.
inline void ComplexProductParts(Sgl::Float* __restrict s, const Sgl::Float* __restrict h,
                                Sgl::Complex u, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    s[2 * i] = (u.re * h[2 * i + 2] - u.im * h[2 * i + 3]) + s[2 * i + 2];
  for (int64_t i = 0; i < count; ++i)
    s[2 * i + 1] = (u.im * h[2 * i + 2] + u.re * h[2 * i + 3]) + s[2 * i + 3];
}

}  // namespace

FIR::FIR(const Sgl::Float_vector& h_in, int n0, int M, int L) {
  Init(false, false, h_in.size(), h_in.data(), n0, M, L);
}

FIR::FIR(const Sgl::Complex_vector& h_in, int n0, int M, int L) {
  Init(false, true, h_in.size(), h_in.data(), n0, M, L);
}

FIR::FIR(bool IsInputComplex, const Sgl::Float_vector& h_in, int n0, int M, int L) {
  Init(IsInputComplex, false, h_in.size(), h_in.data(), n0, M, L);
}

FIR::FIR(bool IsInputComplex, const Sgl::Complex_vector& h_in, int n0, int M, int L) {
  Init(IsInputComplex, true, h_in.size(), h_in.data(), n0, M, L);
}

FIR::~FIR() {
  State.clear();
  State.shrink_to_fit();
  h.clear();
  h.shrink_to_fit();
  hC.clear();
  hC.shrink_to_fit();
}

void FIR::Init(bool IsInputComplex, bool AreCoeficientsComplex, unsigned long N_in,
               const void* h_in, int n0, int M, int L) {
  SetName("FIR", false);
  if (IsInputComplex) {
    Sgl::Component::SetNoOfOutputs(2, true);
    SetNoOfInputs(2, false);
    blocks_detail::DefineComplexInputPorts(*this);
    blocks_detail::DefineComplexOutputPorts(*this);
  } else {
    SetNoOfInputs(1, false);
    DefineInput("in", 0u);
    DefineInput("in.re", 0u);
    if (AreCoeficientsComplex) {
      Sgl::Component::SetNoOfOutputs(2, true);
      blocks_detail::DefineComplexOutputPorts(*this);
    } else {
      Sgl::Component::SetNoOfOutputs(1, true);
      DefineOutput("out", 0u);
      DefineOutput("out.re", 0u);
    }
  }
  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);

  if (n0 < 0) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::FIR::Init" << Sgl::e::LogMode::second
             << "n0 (=" << n0 << ") must be in range <0, N_in-1>" << std::endl;
    n0 = 0;
  }
  if (M < 1) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::FIR::Init" << Sgl::e::LogMode::second
             << "M (=" << M << ") must be in range > 0" << std::endl;
    M = 1;
  }
  // Coefficient vectors come from files: an n0 at or past their end leaves nothing to use.
  if (h_in == nullptr) N_in = 0;
  N = static_cast<int64_t>(N_in) - n0;
  if (M > 1) N = (N + M - 1) / M;
  if (N < 1) N = 0;

  L_step = L;
  if (L < 1) {
    L_step = 1;
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::FIR::Init" << Sgl::e::LogMode::second
             << "L must be >= 1" << std::endl;
  }

  State.clear();
  memmove_size = 0;
  if (L_step == 1) {
    const int64_t count = static_cast<int64_t>(NoOfOutputs) * (N - 1);
    if (count > 0) State.assign(static_cast<size_t>(count), 0.0f);
  } else {
    const int64_t count = static_cast<int64_t>(NoOfOutputs) * (N - 1) * L_step;
    if (count > 0) {
      State.assign(static_cast<size_t>(count), 0.0f);
      memmove_size = (count - 1) * static_cast<int64_t>(sizeof(Sgl::Float));
    }
  }

  h.clear();
  hC.clear();
  for (int64_t i = 0; i < N; ++i) {
    const int64_t index = n0 + static_cast<int64_t>(M) * i;
    if (AreCoeficientsComplex)
      hC.push_back(static_cast<const Sgl::Complex*>(h_in)[index]);
    else
      h.push_back(static_cast<const Sgl::Float*>(h_in)[index]);
  }

  if (N == 0) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::FIR::Init" << Sgl::e::LogMode::second
             << "no coefficients left (N_in = " << N_in << ", n0 = " << n0 << ", M = " << M
             << ") - the filter emits 0.0" << std::endl;
    Execute_ptr = InputExecute_no_coefs;
    return;
  }

  if (L_step == 1) {
    if (!IsInputComplex) {
      if (AreCoeficientsComplex)
        Execute_ptr = (N == 1) ? InputExecute_RI_CH1 : InputExecute_RI_CH;
      else
        Execute_ptr = (N == 1) ? InputExecute_RI_RH1 : InputExecute_RI_RH;
    } else {
      if (AreCoeficientsComplex)
        Execute_ptr = (N == 1) ? InputExecute_CI_CH1 : InputExecute_CI_CH;
      else
        Execute_ptr = (N == 1) ? InputExecute_CI_RH1 : InputExecute_CI_RH;
    }
  } else if (!IsInputComplex && !AreCoeficientsComplex && N >= 2) {
    Execute_ptr = InputExecute_RI_RH_L;
  } else {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::FIR:Init" << Sgl::e::LogMode::second
             << "unsupported shaping filter mode" << std::endl;
  }
}

inline bool FIR::TakeComplexInput(uint32_t InputNo, Sgl::Float value) {
  if (InputNo == 0)
    in_value.re = value;
  else
    in_value.im = value;
  if (++NoOfInputsProcessed < NoOfInputs) return false;
  NoOfInputsProcessed = 0;
  return true;
}

inline void FIR::EmitComplex(Sgl::Float re, Sgl::Float im) {
  SGL_EMIT(this, 0, re);
  SGL_EMIT(this, 1, im);
}

void FIR::InputExecute_RI_RH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  SGL_EMIT(self, 0, self->h[0] * value);
}

void FIR::InputExecute_RI_RH(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  const Sgl::Float* hp = self->h.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const Sgl::Float x = value;
  const Sgl::Float y = s[0] + hp[0] * x;
  TransposedUpdate(s, hp, x, n - 2);
  s[n - 2] = hp[n - 1] * x;
  SGL_EMIT(self, 0, y);
}

void FIR::InputExecute_RI_CH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  const Sgl::Complex y = Sgl::Complex(value, 0.0f) * self->hC[0];
  self->EmitComplex(y.re, y.im);
}

void FIR::InputExecute_RI_CH(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  const Sgl::Complex* hp = self->hC.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const Sgl::Float x = value;
  const Sgl::Float y_re = s[0] + hp[0].re * x;
  const Sgl::Float y_im = s[1] + hp[0].im * x;
  // Complex holds exactly re then im, so the coefficients are interleaved floats.
  const Sgl::Float* h_float = &hp[0].re;
  TransposedUpdatePairs(s, h_float, h_float + 1, 2, x, x, n - 2);
  s[2 * n - 4] = hp[n - 1].re * x;
  s[2 * n - 3] = hp[n - 1].im * x;
  self->EmitComplex(y_re, y_im);
}

void FIR::InputExecute_CI_RH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex u = self->in_value;
  self->EmitComplex(self->h[0] * u.re, self->h[0] * u.im);
}

void FIR::InputExecute_CI_RH(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Float* hp = self->h.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const Sgl::Float u_re = self->in_value.re;
  const Sgl::Float u_im = self->in_value.im;
  const Sgl::Float y_re = s[0] + u_re * hp[0];
  const Sgl::Float y_im = s[1] + u_im * hp[0];
  TransposedUpdatePairs(s, hp, hp, 1, u_re, u_im, n - 2);
  s[2 * n - 4] = hp[n - 1] * u_re;
  s[2 * n - 3] = hp[n - 1] * u_im;
  self->EmitComplex(y_re, y_im);
}

void FIR::InputExecute_CI_CH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex y = self->in_value * self->hC[0];
  self->EmitComplex(y.re, y.im);
}

void FIR::InputExecute_CI_CH(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex* hp = self->hC.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const Sgl::Complex u = self->in_value;
  Sgl::Complex y = u * hp[0];
  y.re += s[0];
  y.im += s[1];
  // Real and imaginary partial sums in separate passes (see ComplexProductParts).
  const Sgl::Float* h_float = &hp[0].re;
  ComplexProductParts(s, h_float, u, n - 2);
  const Sgl::Complex t = u * hp[n - 1];
  s[2 * n - 4] = t.re;
  s[2 * n - 3] = t.im;
  self->EmitComplex(y.re, y.im);
}

void FIR::InputExecute_RI_RH_L(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  const Sgl::Float* hp = self->h.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const int64_t step = self->L_step;
  const Sgl::Float x = value;
  Sgl::Float y = hp[0] * x;
  for (int64_t k = 1; k < n; ++k) y = s[k * step - 1] * hp[k] + y;
  std::memmove(s + 1, s, static_cast<size_t>(self->memmove_size));
  s[0] = x;
  SGL_EMIT(self, 0, y);
}

void FIR::InputExecute_no_coefs(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (self->NoOfInputs > 1 && !self->TakeComplexInput(InputNo, value)) return;
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) SGL_EMIT(self, k, 0.0f);
}

}  // namespace u
}  // namespace Sgl
