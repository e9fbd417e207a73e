// L/M sampling-rate conversion in polyphase form.
//
// Output m uses phase (m*M) mod L of the coefficients and is computed when input floor(m*M/L)
// arrives: y = sum S[i]*h[phase + i*L], i = 0 .. K-1, accumulated from i = 0 upwards, where
// S[i] is the input i samples back. No product with an inserted zero is ever formed.
#include <algorithm>
#include <type_traits>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "Sgl_vector_code.h"
#include "blocks/multirate.h"
#include "kit/block_kit.h"
#include "kit/polyphase.h"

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

}  // namespace

SamplingRateConversion::SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in,
                                               unsigned int M_in, const Sgl::Complex_vector& h_in)
    : SamplingRateConversion(false, ParentClock, L_in, M_in, h_in) {}

SamplingRateConversion::SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock,
                                               unsigned int L_in, unsigned int M_in,
                                               const Sgl::Complex_vector& h_in)
    : Kernel(new kit::Polyphase) {
  Init(IsInputComplex, L_in, M_in, h_in, ParentClock);
}

SamplingRateConversion::SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in,
                                               unsigned int M_in, const Sgl::Float_vector& h_in)
    : SamplingRateConversion(false, ParentClock, L_in, M_in, h_in) {}

SamplingRateConversion::SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock,
                                               unsigned int L_in, unsigned int M_in,
                                               const Sgl::Float_vector& h_in)
    : Kernel(new kit::Polyphase) {
  Init(IsInputComplex, L_in, M_in, h_in, ParentClock);
}

SamplingRateConversion::~SamplingRateConversion() = default;

// Only a real input with real coefficients has a real output. The lanes pay only in AVX2
// registers; the other routines' sums are four lanes wide at most and run the baseline.
template <typename Coef>
void SamplingRateConversion::ChooseRoutines(bool IsInputComplex) {
  constexpr bool real_coefs = std::is_same<Coef, Sgl::Float>::value;
  if (IsInputComplex)
    Execute_ptr = InputExecute<Sgl::Complex, Coef>;
  else if (real_coefs && Kernel->HasLanes())
    Execute_ptr = SGL_VEC_ROUTINES(InputExecute_real_lanes).Pick();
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
  ForgetSetUp();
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
    // Nothing set up: the default routines stay, so the block never touches its buffers.
    Sgl::LogError(kSource) << "Undefined ParentClock" << std::endl;
    return;
  }
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, L, M), 0);
  if constexpr (!real_coefs) DeclareClockGroups();
  if (!Kernel->SetTaps(h_in, L, M))
    Sgl::LogError(kSource) << "empty filter - the block emits 0.0" << std::endl;
  // With one or two phases per input the scalar chains already overlap and the lanes would run
  // mostly empty: the lanes pay from three phases per input on.
  const bool lanes = real_coefs && !IsInputComplex &&
                     Sgl::vec::Active() == Sgl::vec::Variant::avx2 &&
                     (static_cast<uint64_t>(L) + M - 1) / M >= 3;
  if (IsInputComplex)
    Kernel->ResetHistory<Sgl::Complex>(false);
  else
    Kernel->ResetHistory<Sgl::Float>(lanes);
  CurrentFilterIndex = 0;
  dn = 1;
  const size_t capacity = static_cast<size_t>((static_cast<uint64_t>(L) + M - 1) / M);
  // A ring of a power of two entries wraps with a mask.
  size_t ring = 1;
  while (ring < capacity) ring *= 2;
  if (complex_out)
    OutputBuffer_cplx.assign(ring, Sgl::Complex());
  else
    OutputBuffer_real.assign(ring, 0.0f);
  QueueCapacity = static_cast<uint32_t>(capacity);
  RingMask = static_cast<uint32_t>(ring - 1);
  NoOfSamplesReady = 0;
  FirstReady = 0;
  ChooseRoutines<typename Coefs::value_type>(IsInputComplex);
  KnownNotReady = true;
}

template void SamplingRateConversion::Init(bool, unsigned int, unsigned int,
                                           const Sgl::Float_vector&, Sgl::Clock_ptr);
template void SamplingRateConversion::Init(bool, unsigned int, unsigned int,
                                           const Sgl::Complex_vector&, Sgl::Clock_ptr);

// Back to the state of a new block: no output clock, no clock groups, no taps, the default
// routines.
void SamplingRateConversion::ForgetSetUp() {
  UnregisterOutputClocks();
  IsMultiClock = false;
  IsMultirate = false;
  ClockGroups = Sgl::clock_groups();
  *Kernel = kit::Polyphase();
  OutputBuffer_real.clear();
  OutputBuffer_cplx.clear();
  Execute_ptr = &Sgl::Block::DummyExecute;
  OutputExecute_ptr = &Sgl::Source::DummyExecute;
  // The default output routine warns at every poll.
  KnownNotReady = false;
}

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
// first; a full queue drops its oldest to make room for the newest.
inline uint32_t SamplingRateConversion::ReserveOutputSlot() {
  const uint32_t mask = RingMask;
  uint32_t ready = NoOfSamplesReady;
  if (ready >= QueueCapacity) {
    FirstReady = (FirstReady + 1) & mask;
    --ready;
  }
  NoOfSamplesReady = ready + 1;
  KnownNotReady = false;
  return (FirstReady + ready) & mask;
}

// The oldest ready sample leaves the queue (after it was emitted: a routine downstream may
// have queued more meanwhile).
inline void SamplingRateConversion::PopReady() {
  KnownNotReady = --NoOfSamplesReady == 0;
  FirstReady = (FirstReady + 1) & RingMask;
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

// Real samples and taps: phase `index` alone, or with index + M where that is below L too (both
// sums first, then their slots).
inline void SamplingRateConversion::RealPhaseStep(const kit::RealPhaseWindow& w, uint64_t& index) {
  Sgl::Float* out = OutputBuffer_real.data();
  if (index + M < L) {
    Sgl::Float ya, yb;
    w.SumPair(static_cast<uint32_t>(index), ya, yb);
    out[ReserveOutputSlot()] = ya;
    out[ReserveOutputSlot()] = yb;
    index += 2 * static_cast<uint64_t>(M);
  } else {
    out[ReserveOutputSlot()] = w.Sum(static_cast<uint32_t>(index));
    index += M;
  }
}

// With L up to 2M an input takes one step: the others go on here, out of line, so that the
// common step does not pay for what a loop keeps in registers.
uint64_t SamplingRateConversion::RealPhaseStepsFrom(uint64_t index) {
  const kit::RealPhaseWindow w = Kernel->RealWindow();
  do RealPhaseStep(w, index);
  while (index < L);
  return index;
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
  using Out = typename std::conditional<real_samples && real_coefs, Sgl::Float, Sgl::Complex>::type;
  std::vector<Out>& out = self->Buffer<Out>(self->OutputBuffer_real, self->OutputBuffer_cplx);
  if constexpr (real_samples && real_coefs) {
    const kit::RealPhaseWindow w = self->Kernel->template Push<Coef>(value);
    uint64_t index = self->CurrentFilterIndex;
    if (index < self->L) {
      self->RealPhaseStep(w, index);
      if (index < self->L) index = self->RealPhaseStepsFrom(index);
    }
    self->CurrentFilterIndex = static_cast<uint32_t>(index - self->L);
  } else {
    if constexpr (!real_samples) {
      if (!self->TakeComplexInput(InputNo, value)) return;
    }
    const kit::PhaseWindow<Sample, Coef> w = [&] {
      if constexpr (real_samples)
        return self->Kernel->template Push<Coef>(value);
      else
        return self->Kernel->template Push<Coef>(self->in_value);
    }();
    auto compute = [&](uint32_t k) { out[self->ReserveOutputSlot()] = w.Sum(k); };
    if constexpr (real_coefs)
      self->RunRealCoefPhases(compute);
    else
      self->RunCplxCoefPhases(compute);
  }
}

// The same phases and queue slots as InputExecute<Float, Float>, eight phase sums at a time; an
// input whose first phase is not below min(L, M) (none is due) takes the general path.
template <Sgl::vec::Variant V>
[[gnu::always_inline]] inline void SamplingRateConversion::InputExecute_real_lanes(
    INPUT_EXECUTE_ARGS) {
  SamplingRateConversion* self = static_cast<SamplingRateConversion*>(block);
  const uint32_t c = self->CurrentFilterIndex;
  kit::Polyphase& kernel = *self->Kernel;
  if (!kernel.HasLanesFor(c)) {
    InputExecute<Sgl::Float, Sgl::Float>(block, InputNo, value, Caller);
    return;
  }
  // The pair history is kept in step so that the general routine can take over.
  const Sgl::Float* S = kernel.Push<Sgl::Float>(value).S;
  const uint32_t phases = (self->L - 1 - c) / self->M + 1;
  const Sgl::Float* T = kernel.LaneGroups(c);
  std::vector<Sgl::Float>& out = self->OutputBuffer_real;
  for (uint32_t g = 0; g < phases; g += 8, T += kernel.LaneGroupSize()) {
    Sgl::Float y[8];
    kernel.Sums8(S, T, y);
    for (uint32_t j = 0; j < 8 && g + j < phases; ++j) out[self->ReserveOutputSlot()] = y[j];
  }
  self->CurrentFilterIndex =
      static_cast<uint32_t>(c + static_cast<uint64_t>(phases) * self->M - self->L);
}

bool SamplingRateConversion::OutputExecute_real_out(OUTPUT_EXECUTE_ARGS) {
  // The scheduler never polls a null source: a reference spares the null check of the cast.
  SamplingRateConversion* self = &static_cast<SamplingRateConversion&>(*source);
  if (self->NoOfSamplesReady == 0) return false;
  self->EmitSample(0, self->OutputBuffer_real[self->FirstReady]);
  self->PopReady();
  return true;
}

bool SamplingRateConversion::OutputExecute_cplx_out(OUTPUT_EXECUTE_ARGS) {
  SamplingRateConversion* self = &static_cast<SamplingRateConversion&>(*source);
  if (self->NoOfSamplesReady == 0) return false;
  self->EmitPair(self->OutputBuffer_cplx[self->FirstReady]);
  self->PopReady();
  return true;
}

}  // namespace u
}  // namespace Sgl
