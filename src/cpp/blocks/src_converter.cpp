// L/M sampling-rate conversion in polyphase form.
//
// Output m uses phase (m*M) mod L of the coefficients and is computed when input floor(m*M/L)
// arrives: y = sum S[i]*h[phase + i*L], i = 0 .. K-1, accumulated from i = 0 upwards, where
// S[i] is the input i samples back. No product with an inserted zero is ever formed.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "Sgl_vector_code.h"
#include "blocks/multirate.h"
#include "kit/block_kit.h"
#include "kit/kernels.h"

namespace Sgl {
namespace u {

namespace {

const char* const kSource = "Sgl::u::SamplingRateConversion";

// A factor of 0 would divide by zero in the clock arithmetic and in the phase bookkeeping.
uint32_t CheckedFactor(const char* name, unsigned int value) {
  if (value >= 1) return value;
  Sgl::LogError(kSource) << name << " (=0) must be >= 1 - taken as 1" << std::endl;
  return 1;
}

// The coefficient tables grow with L (K taps a phase): no table built from them holds more than
// L*(8K+2) values (the lanes pad each group of phases to eight, the pairs add two a phase).
uint32_t CheckedInterpolation(uint32_t L, size_t taps) {
  if (L == 1) return L;
  const uint64_t K = (std::max<uint64_t>(taps, 1) + L - 1) / L;
  if (kit::TableFits(kSource, "coefficient tables", uint64_t{L} * (8 * K + 2), "L taken as 1"))
    return L;
  return 1;
}

// The history is doubled: entries NewestState .. NewestState + K-1 hold the last K inputs,
// newest first, and a new sample goes one place back (wrapping), written into both halves.
template <typename Sample>
inline const Sample* ShiftIn(std::vector<Sample>& S, uint32_t K, uint32_t& newest,
                             const Sample& v) {
  newest = newest == 0 ? K - 1 : newest - 1;
  S[newest] = v;
  S[newest + K] = v;
  return S.data() + newest;
}

// Coefficients padded with zeros to L*K entries; an empty vector (a coefficient file without
// data) becomes the single coefficient 0, so the block emits zeros at the right rate.
template <typename V>
V PaddedCoefs(const V& h_in, uint32_t L, uint32_t& K) {
  using Value = typename V::value_type;
  V h = h_in;
  if (h.empty()) {
    Sgl::LogError(kSource) << "empty filter - the block emits 0.0" << std::endl;
    h.push_back(Value(0.0f));
  }
  K = static_cast<uint32_t>((static_cast<uint64_t>(h.size()) + L - 1) / L);
  h.resize(static_cast<size_t>(L) * K, Value(0.0f));
  // Phase by phase (phase k's taps h[k + i*L] at k*K + i), so that a sum reads its taps in order.
  V phases(h.size());
  for (uint32_t k = 0; k < L; ++k)
    for (uint32_t i = 0; i < K; ++i)
      phases[static_cast<size_t>(k) * K + i] = h[k + static_cast<size_t>(i) * L];
  return phases;
}

}  // namespace

SamplingRateConversion::SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in,
                                               unsigned int M_in, const Sgl::Complex_vector& h_in)
    : SamplingRateConversion(false, ParentClock, L_in, M_in, h_in) {}

SamplingRateConversion::SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock,
                                               unsigned int L_in, unsigned int M_in,
                                               const Sgl::Complex_vector& h_in)
    : CurrentFilterIndex(0),
      dn(1),
      L(1),
      M(1),
      NoOfSamplesReady(0),
      FirstReady(0),
      NoOfTaps(0),
      NewestState(0),
      QueueCapacity(1) {
  Init(IsInputComplex, L_in, M_in, h_in, ParentClock);
  ChooseRoutines<Sgl::Complex>(IsInputComplex);
}

SamplingRateConversion::SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in,
                                               unsigned int M_in, const Sgl::Float_vector& h_in)
    : SamplingRateConversion(false, ParentClock, L_in, M_in, h_in) {}

SamplingRateConversion::SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock,
                                               unsigned int L_in, unsigned int M_in,
                                               const Sgl::Float_vector& h_in)
    : CurrentFilterIndex(0),
      dn(1),
      L(1),
      M(1),
      NoOfSamplesReady(0),
      FirstReady(0),
      NoOfTaps(0),
      NewestState(0),
      QueueCapacity(1) {
  Init(IsInputComplex, L_in, M_in, h_in, ParentClock);
  ChooseRoutines<Sgl::Float>(IsInputComplex);
}

// Only a real input with real coefficients has a real output.
template <typename Coef>
void SamplingRateConversion::ChooseRoutines(bool IsInputComplex) {
  // Without a clock nothing was set up: the default routines stay, so the block never touches
  // its (empty) buffers.
  if (StateBuffer_real.empty() && StateBuffer_cplx.empty()) return;
  constexpr bool real_coefs = std::is_same<Coef, Sgl::Float>::value;
  if (IsInputComplex)
    Execute_ptr = InputExecute<Sgl::Complex, Coef>;
  else if (real_coefs && UsesLanes())
    Execute_ptr = InputExecute_real_avx2;
  else
    Execute_ptr = InputExecute<Sgl::Float, Coef>;
  OutputExecute_ptr =
      (real_coefs && !IsInputComplex) ? OutputExecute_real_out : OutputExecute_cplx_out;
}

template <typename Coefs>
void SamplingRateConversion::Init(bool IsInputComplex, unsigned int L_in, unsigned int M_in,
                                  const Coefs& h_in, Sgl::Clock_ptr ParentClock) {
  constexpr bool real_coefs = std::is_same<Coefs, Sgl::Float_vector>::value;
  const bool complex_out = IsInputComplex || !real_coefs;
  SetName("SamplingRateConversion", false);
  L = CheckedInterpolation(CheckedFactor("L", L_in), h_in.size());
  M = CheckedFactor("M", M_in);
  if constexpr (!real_coefs) IsMultirate = true;
  Sgl::Source::SetNoOfOutputs(complex_out ? 2 : 1);
  // A real line has no "in.re" / "out.re" here.
  kit::DefineOutputs(*this, kit::Channel("out", complex_out, false));
  Sgl::Block::SetNoOfInputs(IsInputComplex ? 2 : 1, false);
  kit::DefineInputs(*this, kit::Channel("in", IsInputComplex, false));
  // The one intended difference between the two coefficient kinds: with real coefficients the
  // clock groups are declared before the clock check (so a block without a clock still has
  // them); with complex coefficients the clock is checked and registered first, and a block
  // without a clock gets no groups.
  if constexpr (real_coefs) {
    DeclareClockGroups();
    IsMultirate = true;
  }
  if (ParentClock == nullptr) {
    Sgl::LogError(kSource) << "Undefined ParentClock" << std::endl;
    return;
  }
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, L, M), 0);
  if constexpr (!real_coefs) DeclareClockGroups();
  uint32_t K = 0;
  if constexpr (real_coefs)
    h_real = PaddedCoefs(h_in, L, K);
  else
    h_cplx = PaddedCoefs(h_in, L, K);
  NoOfTaps = K;
  // Without lanes (complex input, or taps set again since) the AVX2 routine takes the general
  // path.
  h_lanes.clear();
  LaneTable.clear();
  if constexpr (real_coefs) {
    if (!IsInputComplex && UsesLanes()) BuildLanes();
  }
  NewestState = 0;
  // A repeated Init must not leave pairs of another K behind.
  PairTaps.clear();
  PairState.clear();
  if constexpr (real_coefs) {
    // Real samples and more than one output for some inputs: the phases summed in pairs get
    // their taps interleaved and the history a copy in pairs (PhaseSumPairLanes).
    if (!IsInputComplex && L > M) {
      const size_t stride = 2 * static_cast<size_t>(K) + 2;
      PairTaps.assign(static_cast<size_t>(L - M) * stride, 0.0f);
      for (uint32_t k = 0; k + M < L; ++k)
        for (uint32_t i = 0; i < K; ++i) {
          PairTaps[k * stride + 2 * i] = h_real[static_cast<size_t>(k) * K + i];
          PairTaps[k * stride + 2 * i + 1] = h_real[static_cast<size_t>(k + M) * K + i];
        }
      PairState.assign(4 * static_cast<size_t>(K), 0.0f);
    }
  }
  if (IsInputComplex)
    StateBuffer_cplx.assign(2 * static_cast<size_t>(K), Sgl::Complex());
  else
    StateBuffer_real.assign(2 * static_cast<size_t>(K), 0.0f);
  CurrentFilterIndex = 0;
  dn = 1;
  const size_t capacity = static_cast<size_t>((static_cast<uint64_t>(L) + M - 1) / M);
  if (complex_out)
    OutputBuffer_cplx.assign(capacity, Sgl::Complex());
  else
    OutputBuffer_real.assign(capacity, 0.0f);
  QueueCapacity = static_cast<uint32_t>(capacity);
  NoOfSamplesReady = 0;
  FirstReady = 0;
}

template void SamplingRateConversion::Init(bool, unsigned int, unsigned int,
                                           const Sgl::Float_vector&, Sgl::Clock_ptr);
template void SamplingRateConversion::Init(bool, unsigned int, unsigned int,
                                           const Sgl::Complex_vector&, Sgl::Clock_ptr);

// The output side runs L/M times as fast as the input side.
void SamplingRateConversion::DeclareClockGroups() {
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", L, M);
}

inline bool SamplingRateConversion::TakeComplexInput(uint32_t InputNo, Sgl::Float value) {
  return kit::TakePairLine(in_value, NoOfInputsProcessed, NoOfInputs, InputNo, value);
}

// The ready samples are the ring entries FirstReady, FirstReady + 1, ... (wrapping), oldest
// first; a full ring drops its oldest to make room for the newest.
inline uint32_t SamplingRateConversion::ReserveOutputSlot() {
  const uint32_t capacity = QueueCapacity;
  uint32_t first = FirstReady;
  uint32_t ready = NoOfSamplesReady;
  if (ready >= capacity) {
    first = first + 1 == capacity ? 0 : first + 1;
    FirstReady = first;
    --ready;
  }
  NoOfSamplesReady = ready + 1;
  const uint32_t slot = first + ready;
  return slot >= capacity ? slot - capacity : slot;
}

// The oldest ready sample leaves the queue (after it was emitted: a routine downstream may
// have queued more meanwhile).
inline void SamplingRateConversion::PopReady() {
  --NoOfSamplesReady;
  FirstReady = FirstReady + 1 == QueueCapacity ? 0 : FirstReady + 1;
}

// The history in pairs (each sample twice, doubled like the history itself) beside the plain
// one, at the slot ShiftIn just wrote; returns its newest window. Without pairs (L <= M) the
// pair history is empty and never read.
inline const Sgl::Float* SamplingRateConversion::StorePairState(Sgl::Float value) {
  Sgl::Float* pairs = PairState.data();
  if (!PairState.empty()) {
    const size_t K = NoOfTaps;
    pairs += 2 * static_cast<size_t>(NewestState);
    pairs[0] = pairs[1] = value;
    pairs[2 * K] = pairs[2 * K + 1] = value;
  }
  return pairs;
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

template <typename Compute, typename ComputePair>
inline void SamplingRateConversion::RunRealCoefPhases(Compute compute, ComputePair compute_pair) {
  uint64_t index = CurrentFilterIndex;
  while (index < L) {
    if (index + M < L) {
      compute_pair(static_cast<uint32_t>(index), static_cast<uint32_t>(index + M));
      index += 2 * static_cast<uint64_t>(M);
    } else {
      compute(static_cast<uint32_t>(index));
      index += M;
    }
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
  const uint32_t K = self->NoOfTaps;
  const Sample* S;
  if constexpr (real_samples) {
    S = ShiftIn(state, K, self->NewestState, value);
  } else {
    if (!self->TakeComplexInput(InputNo, value)) return;
    S = ShiftIn(state, K, self->NewestState, self->in_value);
  }
  const Coef* h = self->Buffer<Coef>(self->h_real, self->h_cplx).data();
  using Out = typename std::conditional<real_samples && real_coefs, Sgl::Float, Sgl::Complex>::type;
  std::vector<Out>& out = self->Buffer<Out>(self->OutputBuffer_real, self->OutputBuffer_cplx);
  auto compute = [&](uint32_t k) {
    if constexpr (real_samples && real_coefs)
      out[self->ReserveOutputSlot()] =
          kit::PhaseSumContiguous(S, h + static_cast<size_t>(k) * K, K);
    else
      out[self->ReserveOutputSlot()] = kit::PhaseSum(S, h + static_cast<size_t>(k) * K, 0, 1, K);
  };
  if constexpr (real_samples && real_coefs) {
    const Sgl::Float* pairs = self->StorePairState(value);
    const Sgl::Float* taps = self->PairTaps.data();
    // Phase ka and ka + M; both sums first, then their slots.
    auto compute_pair = [&](uint32_t ka, uint32_t) {
      Sgl::Float ya, yb;
      kit::PhaseSumPairLanes(
          pairs, taps + static_cast<size_t>(ka) * (2 * static_cast<size_t>(K) + 2), K, ya, yb);
      out[self->ReserveOutputSlot()] = ya;
      out[self->ReserveOutputSlot()] = yb;
    };
    self->RunRealCoefPhases(compute, compute_pair);
  } else if constexpr (real_coefs)
    self->RunRealCoefPhases(compute);
  else
    self->RunCplxCoefPhases(compute);
}

// With one or two phases per input the scalar chains already overlap and the lanes would run
// mostly empty: the lanes pay from three phases per input on.
bool SamplingRateConversion::UsesLanes() const {
  return Sgl::vec::Active() == Sgl::vec::Variant::avx2 &&
         (static_cast<uint64_t>(L) + M - 1) / M >= 3;
}

void SamplingRateConversion::BuildLanes() {
  const uint32_t K = NoOfTaps;
  const uint32_t starts = L < M ? L : M;
  h_lanes.clear();
  LaneTable.assign(starts, 0);
  for (uint32_t c = 0; c < starts; ++c) {
    LaneTable[c] = static_cast<uint32_t>(h_lanes.size());
    const uint32_t phases = (L - 1 - c) / M + 1;
    for (uint32_t g = 0; g < phases; g += 8) {
      const size_t base = h_lanes.size();
      h_lanes.resize(base + 8 * static_cast<size_t>(K), 0.0f);
      for (uint32_t j = 0; j < 8 && g + j < phases; ++j) {
        const size_t k = c + static_cast<size_t>(g + j) * M;
        for (uint32_t i = 0; i < K; ++i)
          h_lanes[base + 8 * static_cast<size_t>(i) + j] = h_real[k * K + i];
      }
    }
  }
}

// The same phases and queue slots as InputExecute<Float, Float>, eight phase sums at a time; an
// input whose first phase is not below min(L, M) (none is due) takes the general path.
#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2,no-fma")]]
#endif
void SamplingRateConversion::InputExecute_real_avx2(INPUT_EXECUTE_ARGS) {
  SamplingRateConversion* self = static_cast<SamplingRateConversion*>(block);
  const uint32_t c = self->CurrentFilterIndex;
  if (c >= self->LaneTable.size()) {
    InputExecute<Sgl::Float, Sgl::Float>(block, InputNo, value, Caller);
    return;
  }
  const uint32_t K = self->NoOfTaps;
  const Sgl::Float* S = ShiftIn(self->StateBuffer_real, K, self->NewestState, value);
  // Kept in step so that the general routine can take over with a current pair history.
  self->StorePairState(value);
  const uint32_t phases = (self->L - 1 - c) / self->M + 1;
  const Sgl::Float* T = self->h_lanes.data() + self->LaneTable[c];
  std::vector<Sgl::Float>& out = self->OutputBuffer_real;
  for (uint32_t g = 0; g < phases; g += 8, T += 8 * static_cast<size_t>(K)) {
    Sgl::Float y[8];
    kit::PhaseSums8(S, T, K, y);
    for (uint32_t j = 0; j < 8 && g + j < phases; ++j) out[self->ReserveOutputSlot()] = y[j];
  }
  self->CurrentFilterIndex =
      static_cast<uint32_t>(c + static_cast<uint64_t>(phases) * self->M - self->L);
}

bool SamplingRateConversion::OutputExecute_real_out(OUTPUT_EXECUTE_ARGS) {
  SamplingRateConversion* self = static_cast<SamplingRateConversion*>(source);
  if (self->NoOfSamplesReady == 0) return false;
  self->EmitSample(0, self->OutputBuffer_real[self->FirstReady]);
  self->PopReady();
  return true;
}

bool SamplingRateConversion::OutputExecute_cplx_out(OUTPUT_EXECUTE_ARGS) {
  SamplingRateConversion* self = static_cast<SamplingRateConversion*>(source);
  if (self->NoOfSamplesReady == 0) return false;
  self->EmitPair(self->OutputBuffer_cplx[self->FirstReady]);
  self->PopReady();
  return true;
}

}  // namespace u
}  // namespace Sgl
