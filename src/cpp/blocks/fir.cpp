// FIR filter block. The state updates are the transposed-form kernels of kit/kernels.h.
#include <cstring>

#include "Sgl_vector_code.h"
#include "blocks/filters.h"
#include "kit/block_kit.h"
#include "kit/kernels.h"

namespace Sgl {
namespace u {

// The constructors differ only in the two flags given to Init. The second flag must match the
// element type of h_in, because the coefficients travel as an untyped pointer.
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

// The order of steps matters: the layout fixes NoOfOutputs, then N is computed, then L_step is
// checked against both, and only then can the state be sized. The routine is chosen last, from N
// and L_step.
void FIR::Init(bool IsInputComplex, bool AreCoeficientsComplex, unsigned long N_in,
               const void* h_in, int n0, int M, int L) {
  SetName("FIR", false);
  DefineLayout(IsInputComplex, AreCoeficientsComplex);
  n0 = CheckedStart(n0);
  M = CheckedDecimation(M);
  // Coefficient vectors come from files: an n0 at or past their end leaves nothing to use.
  if (h_in == nullptr) N_in = 0;
  // The subtraction is signed, so an n0 past the end gives a negative count instead of a huge one.
  N = static_cast<int64_t>(N_in) - n0;
  // Rounds up, so a last partial step still counts. Ten coefficients with n0 = 1 and M = 3 leave
  // nine, and (9 + 2) / 3 = 3 selects indices 1, 4 and 7.
  if (M > 1) N = (N + M - 1) / M;
  if (N < 1) N = 0;
  SetStretch(L);
  AllocateState();
  SelectCoefs(AreCoeficientsComplex, h_in, n0, M);
  if (N == 0) {
    Sgl::LogError("Sgl::u::FIR::Init") << "no coefficients left (N_in = " << N_in << ", n0 = " << n0
                                       << ", M = " << M << ") - the filter emits 0.0" << std::endl;
    // The ordinary routines read coefficient 0, so an empty filter gets a routine of its own.
    Execute_ptr = InputExecute_no_coefs;
    return;
  }
  ChooseRoutine(IsInputComplex, AreCoeficientsComplex);
}

// A complex input or complex coefficients give a complex pair on the output.
void FIR::DefineLayout(bool IsInputComplex, bool AreCoeficientsComplex) {
  const bool complex_out = IsInputComplex || AreCoeficientsComplex;
  Sgl::Component::SetNoOfOutputs(complex_out ? 2 : 1, true);
  SetNoOfInputs(IsInputComplex ? 2 : 1, false);
  kit::DefineInputs(*this, kit::Channel("in", IsInputComplex));
  kit::DefineOutputs(*this, kit::Channel("out", complex_out));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
}

// Only the lower bound is handled here; a start past the end shows up in Init as an empty filter.
int FIR::CheckedStart(int n0) {
  if (n0 >= 0) return n0;
  Sgl::LogError("Sgl::u::FIR::Init")
      << "n0 (=" << n0 << ") must be in range <0, N_in-1>" << std::endl;
  return 0;
}

// Init divides by the result and SelectCoefs steps by it, so it has to be at least 1.
int FIR::CheckedDecimation(int M) {
  if (M >= 1) return M;
  Sgl::LogError("Sgl::u::FIR::Init") << "M (=" << M << ") must be in range > 0" << std::endl;
  return 1;
}

// Must run after N and NoOfOutputs are known, since both enter the size check. With one output, N
// = 4 and L = 3 the state needs 3 * 3 = 9 values. A refused L ends up as 1, the plain filter.
void FIR::SetStretch(int L) {
  L_step = L;
  if (L >= 1) {
    // The stretched form keeps (N-1)*L inputs per output line.
    const uint64_t values =
        uint64_t{NoOfOutputs} * static_cast<uint64_t>(N > 1 ? N - 1 : 0) * static_cast<uint64_t>(L);
    if (!kit::TableFits("Sgl::u::FIR::Init", "state of the stretched filter", values,
                        "L taken as 1"))
      L_step = 1;
    return;
  }
  L_step = 1;
  Sgl::LogError("Sgl::u::FIR::Init") << "L must be >= 1" << std::endl;
}

// Transposed form: N-1 partial sums per output line. Stretched form: the last (N-1)*L inputs,
// moved on by one memmove per sample.
void FIR::AllocateState() {
  State.clear();
  memmove_size = 0;
  const int64_t count = static_cast<int64_t>(NoOfOutputs) * (N - 1) * L_step;
  // One coefficient needs no memory and no coefficients give a negative count; both leave State
  // empty. Routines that touch State therefore require N >= 2.
  if (count <= 0) return;
  State.assign(static_cast<size_t>(count), 0.0f);
  // One value less than the state, because the oldest input drops out on each move: for 9 values,
  // 8 are moved.
  if (L_step != 1) memmove_size = (count - 1) * static_cast<int64_t>(sizeof(Sgl::Float));
}

// Every M-th coefficient from n0: one polyphase component of the given response.
void FIR::SelectCoefs(bool AreCoeficientsComplex, const void* h_in, int n0, int M) {
  h.clear();
  hC.clear();
  for (int64_t i = 0; i < N; ++i) {
    const int64_t index = n0 + static_cast<int64_t>(M) * i;
    if (AreCoeficientsComplex)
      hC.push_back(static_cast<const Sgl::Complex*>(h_in)[index]);
    else
      h.push_back(static_cast<const Sgl::Float*>(h_in)[index]);
  }
}

void FIR::ChooseRoutine(bool IsInputComplex, bool AreCoeficientsComplex) {
  using Routines = Sgl::vec::Routines<Sgl::Block_Execute_ptr>;
  // Indexed by complex input, complex coefficients, then N == 1. Entries ending in 1 are the
  // single-coefficient routines, which leave State alone.
  static constexpr kit::RoutineTable<Routines> kFilters = {{
      {{SGL_VEC_ROUTINES(InputExecute_RI_RH), Routines::Same(InputExecute_RI_RH1)},
       {Routines::Same(InputExecute_RI_CH), Routines::Same(InputExecute_RI_CH1)}},
      {{Routines::Same(InputExecute_CI_RH), Routines::Same(InputExecute_CI_RH1)},
       {Routines::Same(InputExecute_CI_CH), Routines::Same(InputExecute_CI_CH1)}},
  }};
  if (L_step == 1) {
    Execute_ptr = kFilters.Pick(IsInputComplex, AreCoeficientsComplex, N == 1).Pick();
  } else if (!IsInputComplex && !AreCoeficientsComplex && N >= 2) {
    // The stretched routine reads and writes State, hence the condition N >= 2, and it handles
    // real data only.
    Execute_ptr = InputExecute_RI_RH_L;
  } else {
    // [sic]
    Sgl::LogError("Sgl::u::FIR:Init") << "unsupported shaping filter mode" << std::endl;
  }
}

// Returns false while the complex sample is incomplete. Callers must then leave without touching
// State, or one sample would be filtered twice.
inline bool FIR::TakeComplexInput(uint32_t InputNo, Sgl::Float value) {
  return kit::TakePairLine(in_value, NoOfInputsProcessed, NoOfInputs, InputNo, value);
}

void FIR::InputExecute_RI_RH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  self->EmitSample(0, self->h[0] * value);
}

template <Sgl::vec::Variant V>
[[gnu::always_inline]] inline void FIR::InputExecute_RI_RH(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  const Sgl::Float* hp = self->h.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const Sgl::Float x = value;
  // s[0] must be read before the update below overwrites it.
  const Sgl::Float y = s[0] + hp[0] * x;
  // The last element is left out because it has no successor to draw from. For N = 2 the count is
  // zero and only the next line acts.
  kit::TransposedUpdate(s, hp, x, n - 2);
  s[n - 2] = hp[n - 1] * x;
  // Emitting is a direct call into the following blocks, so the state is brought up to date first.
  self->EmitSample(0, y);
}

void FIR::InputExecute_RI_CH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  const Sgl::Complex y = Sgl::Complex(value, 0.0f) * self->hC[0];
  self->EmitPair(y);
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
  // The real input x scales both parts. The two coefficient pointers start one float apart and
  // advance by 2, picking the real and the imaginary parts.
  kit::TransposedUpdatePairs(s, h_float, h_float + 1, 2, x, x, n - 2);
  // State holds N - 1 interleaved pairs, so the last pair sits at 2N - 4 and 2N - 3: for N = 3,
  // elements 2 and 3 of four.
  s[2 * n - 4] = hp[n - 1].re * x;
  s[2 * n - 3] = hp[n - 1].im * x;
  self->EmitPair(Sgl::Complex(y_re, y_im));
}

void FIR::InputExecute_CI_RH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex u = self->in_value;
  self->EmitPair(Sgl::Complex(self->h[0] * u.re, self->h[0] * u.im));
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
  // Here the coefficients are real, so both parts use the same pointer with stride 1 and only the
  // input differs.
  kit::TransposedUpdatePairs(s, hp, hp, 1, u_re, u_im, n - 2);
  s[2 * n - 4] = hp[n - 1] * u_re;
  s[2 * n - 3] = hp[n - 1] * u_im;
  self->EmitPair(Sgl::Complex(y_re, y_im));
}

void FIR::InputExecute_CI_CH1(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex y = self->in_value * self->hC[0];
  self->EmitPair(y);
}

void FIR::InputExecute_CI_CH(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex* hp = self->hC.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const Sgl::Complex u = self->in_value;
  // A complex product mixes real and imaginary parts, so this case needs its own kernel instead of
  // the pairwise one.
  Sgl::Complex y = u * hp[0];
  y.re += s[0];
  y.im += s[1];
  kit::ComplexTransposedUpdate(s, &hp[0].re, u, n - 2);
  const Sgl::Complex t = u * hp[n - 1];
  s[2 * n - 4] = t.re;
  s[2 * n - 3] = t.im;
  self->EmitPair(y);
}

// Unlike the transposed routines, State holds past inputs here, newest first, and the output is
// summed directly with L_step samples between coefficients.
void FIR::InputExecute_RI_RH_L(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  const Sgl::Float* hp = self->h.data();
  Sgl::Float* s = self->State.data();
  const int64_t n = self->N;
  const int64_t step = self->L_step;
  const Sgl::Float x = value;
  Sgl::Float y = hp[0] * x;
  // Element k * step - 1 is the input from k * step samples ago: with step 3 and k = 1, s[2] is
  // three samples old.
  for (int64_t k = 1; k < n; ++k) y = s[k * step - 1] * hp[k] + y;
  // The move follows the sum, which needs the old positions, and precedes the store into s[0],
  // which would otherwise overwrite the previous input.
  std::memmove(s + 1, s, static_cast<size_t>(self->memmove_size));
  s[0] = x;
  self->EmitSample(0, y);
}

void FIR::InputExecute_no_coefs(INPUT_EXECUTE_ARGS) {
  FIR* self = static_cast<FIR*>(block);
  // A complex input is still collected in pairs, so the output keeps its rate of one sample per
  // line for each complete input.
  if (self->NoOfInputs > 1 && !self->TakeComplexInput(InputNo, value)) return;
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
}

}  // namespace u
}  // namespace Sgl
