// L/M sampling-rate conversion in polyphase form.
//
// Output m uses phase (m*M) mod L of the coefficients and is computed when input floor(m*M/L)
// arrives: y = sum S[i]*h[phase + i*L], i = 0 .. K-1, accumulated from i = 0 upwards, where
// S[i] is the input i samples back. No product with an inserted zero is ever formed.
#include <cstring>
#include <type_traits>

#include "Sgl_clocks.h"
#include "block_util.h"
#include "blocks/multirate.h"

namespace Sgl {
namespace u {

namespace {

const char* const kSource = "Sgl::u::SamplingRateConversion";

// A factor of 0 would divide by zero in the clock arithmetic and in the phase bookkeeping.
uint32_t CheckedFactor(const char* name, unsigned int value) {
  if (value >= 1) return value;
  Sgl::log << Sgl::e::LogMode::Error << kSource << Sgl::e::LogMode::second << name
           << " (=0) must be >= 1 - taken as 1" << std::endl;
  return 1;
}

// The dot product of one phase, in the specified order: first S[0]*h[k], then each further
// product added in front of the running sum.
inline Sgl::Float PhaseSum(const Sgl::Float* S, const Sgl::Float* h, uint32_t k, uint32_t L,
                           uint32_t K) {
  Sgl::Float y = S[0] * h[k];
  for (uint32_t i = 1; i < K; ++i) y = S[i] * h[k + static_cast<size_t>(i) * L] + y;
  return y;
}

inline Sgl::Complex PhaseSum(const Sgl::Complex* S, const Sgl::Float* h, uint32_t k, uint32_t L,
                             uint32_t K) {
  Sgl::Complex y = S[0] * Sgl::Complex(h[k]);
  for (uint32_t i = 1; i < K; ++i) {
    const Sgl::Complex p = S[i] * Sgl::Complex(h[k + static_cast<size_t>(i) * L]);
    y = Sgl::Complex(p.re + y.re, p.im + y.im);
  }
  return y;
}

inline Sgl::Complex PhaseSum(const Sgl::Float* S, const Sgl::Complex* h, uint32_t k, uint32_t L,
                             uint32_t K) {
  Sgl::Complex y(S[0] * h[k].re, S[0] * h[k].im);
  for (uint32_t i = 1; i < K; ++i) {
    const Sgl::Complex& c = h[k + static_cast<size_t>(i) * L];
    y = Sgl::Complex(S[i] * c.re + y.re, S[i] * c.im + y.im);
  }
  return y;
}

inline Sgl::Complex PhaseSum(const Sgl::Complex* S, const Sgl::Complex* h, uint32_t k, uint32_t L,
                             uint32_t K) {
  Sgl::Complex y = S[0] * h[k];
  for (uint32_t i = 1; i < K; ++i) {
    const Sgl::Complex p = S[i] * h[k + static_cast<size_t>(i) * L];
    y = Sgl::Complex(p.re + y.re, p.im + y.im);
  }
  return y;
}

// S[n] = S[n-1] for n = K-1 down to 1, then S[0] = v.
template <typename Sample>
inline void ShiftIn(std::vector<Sample>& S, const Sample& v) {
  if (S.size() > 1) std::memmove(S.data() + 1, S.data(), (S.size() - 1) * sizeof(Sample));
  S[0] = v;
}

// The queue holds ceil(L/M) samples at most, so a plain loop beats a library call.
template <typename Sample>
inline void PopFront(std::vector<Sample>& queue, uint32_t& ready) {
  --ready;
  for (uint32_t i = 0; i < ready; ++i) queue[i] = queue[i + 1];
}

// Coefficients padded with zeros to L*K entries; an empty vector (a coefficient file without
// data) becomes the single coefficient 0, so the block emits zeros at the right rate.
template <typename V>
V PaddedCoefs(const V& h_in, uint32_t L, uint32_t& K) {
  using Value = typename V::value_type;
  V h = h_in;
  if (h.empty()) {
    Sgl::log << Sgl::e::LogMode::Error << kSource << Sgl::e::LogMode::second
             << "empty filter - the block emits 0.0" << std::endl;
    h.push_back(Value(0.0f));
  }
  K = static_cast<uint32_t>((static_cast<uint64_t>(h.size()) + L - 1) / L);
  h.resize(static_cast<size_t>(L) * K, Value(0.0f));
  return h;
}

}  // namespace

SamplingRateConversion::SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in,
                                               unsigned int M_in, const Sgl::Complex_vector& h_in)
    : SamplingRateConversion(false, ParentClock, L_in, M_in, h_in) {}

SamplingRateConversion::SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock,
                                               unsigned int L_in, unsigned int M_in,
                                               const Sgl::Complex_vector& h_in)
    : CurrentFilterIndex(0), dn(1), L(1), M(1), NoOfSamplesReady(0) {
  Init(IsInputComplex, L_in, M_in, h_in, ParentClock);
  // Without a clock nothing was set up: the default routines stay, so the block never touches
  // its (empty) buffers.
  if (StateBuffer_real.empty() && StateBuffer_cplx.empty()) return;
  Execute_ptr = IsInputComplex ? InputExecute<Sgl::Complex, Sgl::Complex> : InputExecute<Sgl::Float, Sgl::Complex>;
  OutputExecute_ptr = OutputExecute_cplx_out;
}

SamplingRateConversion::SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in,
                                               unsigned int M_in, const Sgl::Float_vector& h_in)
    : SamplingRateConversion(false, ParentClock, L_in, M_in, h_in) {}

SamplingRateConversion::SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock,
                                               unsigned int L_in, unsigned int M_in,
                                               const Sgl::Float_vector& h_in)
    : CurrentFilterIndex(0), dn(1), L(1), M(1), NoOfSamplesReady(0) {
  Init(IsInputComplex, L_in, M_in, h_in, ParentClock);
  if (StateBuffer_real.empty() && StateBuffer_cplx.empty()) return;
  if (IsInputComplex) {
    Execute_ptr = InputExecute<Sgl::Complex, Sgl::Float>;
    OutputExecute_ptr = OutputExecute_cplx_out;
  } else {
    Execute_ptr = InputExecute<Sgl::Float, Sgl::Float>;
    OutputExecute_ptr = OutputExecute_real_out;
  }
}

SamplingRateConversion::~SamplingRateConversion() {
  h_real.clear();
  h_cplx.clear();
  OutputBuffer_real.clear();
  OutputBuffer_cplx.clear();
  StateBuffer_real.clear();
  StateBuffer_cplx.clear();
}

void SamplingRateConversion::Init(bool IsInputComplex, unsigned int L_in, unsigned int M_in,
                                  const Sgl::Float_vector& h_in, Sgl::Clock_ptr ParentClock) {
  SetName("SamplingRateConversion", false);
  L = CheckedFactor("L", L_in);
  M = CheckedFactor("M", M_in);
  if (IsInputComplex) {
    Sgl::Source::SetNoOfOutputs(2);
    blocks_detail::DefineComplexOutputPorts(*this);
    Sgl::Block::SetNoOfInputs(2, false);
    blocks_detail::DefineComplexInputPorts(*this);
  } else {
    Sgl::Source::SetNoOfOutputs(1);
    DefineOutput("out", 0u);
    Sgl::Block::SetNoOfInputs(1, false);
    DefineInput("in", 0u);
  }
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", L, M);
  IsMultirate = true;
  if (ParentClock == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << kSource << Sgl::e::LogMode::second
             << "Undefined ParentClock" << std::endl;
    return;
  }
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, L, M), 0);
  uint32_t K = 0;
  h_real = PaddedCoefs(h_in, L, K);
  if (IsInputComplex)
    StateBuffer_cplx.assign(K, Sgl::Complex());
  else
    StateBuffer_real.assign(K, 0.0f);
  CurrentFilterIndex = 0;
  dn = 1;
  const size_t capacity = static_cast<size_t>((static_cast<uint64_t>(L) + M - 1) / M);
  if (IsInputComplex)
    OutputBuffer_cplx.assign(capacity, Sgl::Complex());
  else
    OutputBuffer_real.assign(capacity, 0.0f);
  NoOfSamplesReady = 0;
}

void SamplingRateConversion::Init(bool IsInputComplex, unsigned int L_in, unsigned int M_in,
                                  const Sgl::Complex_vector& h_in, Sgl::Clock_ptr ParentClock) {
  SetName("SamplingRateConversion", false);
  L = CheckedFactor("L", L_in);
  M = CheckedFactor("M", M_in);
  IsMultirate = true;
  Sgl::Source::SetNoOfOutputs(2);
  blocks_detail::DefineComplexOutputPorts(*this);
  if (IsInputComplex) {
    Sgl::Block::SetNoOfInputs(2, false);
    blocks_detail::DefineComplexInputPorts(*this);
  } else {
    Sgl::Block::SetNoOfInputs(1, false);
    DefineInput("in", 0u);
  }
  if (ParentClock == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << kSource << Sgl::e::LogMode::second
             << "Undefined ParentClock" << std::endl;
    return;
  }
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, L, M), 0);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", L, M);
  uint32_t K = 0;
  h_cplx = PaddedCoefs(h_in, L, K);
  if (IsInputComplex)
    StateBuffer_cplx.assign(K, Sgl::Complex());
  else
    StateBuffer_real.assign(K, 0.0f);
  CurrentFilterIndex = 0;
  dn = 1;
  OutputBuffer_cplx.assign(static_cast<size_t>((static_cast<uint64_t>(L) + M - 1) / M),
                           Sgl::Complex());
  NoOfSamplesReady = 0;
}

inline bool SamplingRateConversion::TakeComplexInput(uint32_t InputNo, Sgl::Float value) {
  if (InputNo == 0)
    in_value.re = value;
  else
    in_value.im = value;
  if (++NoOfInputsProcessed < NoOfInputs) return false;
  NoOfInputsProcessed = 0;
  return true;
}

inline uint32_t SamplingRateConversion::ReserveOutputSlot(uint32_t capacity) {
  if (NoOfSamplesReady >= capacity) {
    if (!OutputBuffer_real.empty())
      PopFront(OutputBuffer_real, NoOfSamplesReady);
    else
      PopFront(OutputBuffer_cplx, NoOfSamplesReady);
  }
  return NoOfSamplesReady++;
}

// Real coefficients: phases CurrentFilterIndex, +M, +2M, ... below L; the index then moves back
// by L (it stays at or above L for inputs that produce nothing when M > L).
template <typename Compute>
inline void SamplingRateConversion::RunRealCoefPhases(Compute compute) {
  uint64_t index = CurrentFilterIndex;
  while (index < L) {
    compute(static_cast<uint32_t>(index));
    index += M;
  }
  CurrentFilterIndex = static_cast<uint32_t>(index - L);
}

// Complex coefficients: the same phases, counted with the inputs still to come (dn).
template <typename Compute>
inline void SamplingRateConversion::RunCplxCoefPhases(Compute compute) {
  if (--dn != 0) return;
  while (dn == 0) {
    const uint64_t c = CurrentFilterIndex;
    compute(static_cast<uint32_t>(c));
    CurrentFilterIndex = static_cast<uint32_t>((c + M) % L);
    dn = static_cast<uint32_t>((c + M) / L);
  }
}

// The four input routines differ only in the types of the samples and the coefficients; only a
// real input with real coefficients has real outputs.
template <typename Sample, typename Coef>
void SamplingRateConversion::InputExecute(INPUT_EXECUTE_ARGS) {
  constexpr bool real_samples = std::is_same<Sample, Sgl::Float>::value;
  constexpr bool real_coefs = std::is_same<Coef, Sgl::Float>::value;
  SamplingRateConversion* self = static_cast<SamplingRateConversion*>(block);
  std::vector<Sample>& state = self->Buffer<Sample>(self->StateBuffer_real, self->StateBuffer_cplx);
  if constexpr (real_samples) {
    ShiftIn(state, value);
  } else {
    if (!self->TakeComplexInput(InputNo, value)) return;
    ShiftIn(state, self->in_value);
  }
  const Sample* S = state.data();
  const Coef* h = self->Buffer<Coef>(self->h_real, self->h_cplx).data();
  const uint32_t K = static_cast<uint32_t>(state.size());
  using Out = typename std::conditional<real_samples && real_coefs, Sgl::Float, Sgl::Complex>::type;
  std::vector<Out>& out = self->Buffer<Out>(self->OutputBuffer_real, self->OutputBuffer_cplx);
  const uint32_t capacity = static_cast<uint32_t>(out.size());
  auto compute = [&](uint32_t k) { out[self->ReserveOutputSlot(capacity)] = PhaseSum(S, h, k, self->L, K); };
  if constexpr (real_coefs)
    self->RunRealCoefPhases(compute);
  else
    self->RunCplxCoefPhases(compute);
}

bool SamplingRateConversion::OutputExecute_real_out(OUTPUT_EXECUTE_ARGS) {
  SamplingRateConversion* self = static_cast<SamplingRateConversion*>(source);
  if (self->NoOfSamplesReady == 0) return false;
  SGL_EMIT(self, 0, self->OutputBuffer_real[0]);
  PopFront(self->OutputBuffer_real, self->NoOfSamplesReady);
  return true;
}

bool SamplingRateConversion::OutputExecute_cplx_out(OUTPUT_EXECUTE_ARGS) {
  SamplingRateConversion* self = static_cast<SamplingRateConversion*>(source);
  if (self->NoOfSamplesReady == 0) return false;
  const Sgl::Complex y = self->OutputBuffer_cplx[0];
  SGL_EMIT(self, 0, y.re);
  SGL_EMIT(self, 1, y.im);
  PopFront(self->OutputBuffer_cplx, self->NoOfSamplesReady);
  return true;
}

}  // namespace u
}  // namespace Sgl
