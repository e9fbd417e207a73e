// Polyphase kernel of an L/M rate converter: the taps of a prototype filter split into L phases
// of K taps, the history of the last K inputs, and the sum of one phase over that history,
// y = sum S[i]*h[k + i*L], i = 0 .. K-1, in the order of kit::PhaseSum. Real samples with real
// taps have two further layouts of the same taps: phases summed in pairs (PhaseSumPairLanes)
// and phases summed eight at a time (PhaseSums8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Sgl_types.h"
#include "kernels.h"

namespace Sgl {
namespace kit {

// One input's view of the kernel: the newest window of the history and the taps, the sum of
// phase k over that window (the sum of kit::PhaseSum; PhaseSumContiguous for real samples and
// taps). Taken once per input, so the sums read no member of the kernel.
template <typename Sample, typename Coef>
struct PhaseWindow {
  const Sample* S;
  const Coef* taps;
  uint32_t K;

  auto Sum(uint32_t k) const {
    const Coef* t = taps + static_cast<size_t>(k) * K;
    if constexpr (std::is_same<Sample, Float>::value && std::is_same<Coef, Float>::value)
      return PhaseSumContiguous(S, t, K);
    else
      return PhaseSum(S, t, 0, 1, K);
  }
};

// Real samples and taps: also the history in pairs (each sample twice, at the same slot) and
// the taps of phases k and k+M interleaved, where that layout exists (L > M).
struct RealPhaseWindow : PhaseWindow<Float, Float> {
  const Float* pairs;
  const Float* pair_taps;

  // Phases k and k+M (k + M < L), each with the bits of Sum.
  void SumPair(uint32_t k, Float& ya, Float& yb) const {
    const size_t stride = 2 * static_cast<size_t>(K) + 2;
    PhaseSumPairLanes(pairs, pair_taps + k * stride, K, ya, yb);
  }
};

class Polyphase {
 public:
  // L phases of the taps `h` (zeros up to L*K), phase k's taps h[k + i*L] at k*K + i, so that a
  // sum reads its taps in order. An empty `h` becomes the single tap 0; returns false then.
  // Drops the pair and lane layouts and the history of an earlier set-up.
  template <typename Coef>
  bool SetTaps(const std::vector<Coef>& h, uint32_t L, uint32_t M);

  // History for samples of type Sample, all zeros; real samples with real taps get the pair
  // layout where an input can yield two outputs (L > M) and the lane layout when `lanes`.
  template <typename Sample>
  void ResetHistory(bool lanes);

  uint32_t Taps() const { return K_; }
  bool HasLanes() const { return !lane_start_.empty(); }

  // Per input: the new sample into the history (and the pair history, where there is one);
  // returns the input's view.
  template <typename Coef>
  PhaseWindow<Complex, Coef> Push(const Complex& v) {
    return {ShiftIn(history_cplx_, v), Taps<Coef>().data(), K_};
  }
  template <typename Coef>
  auto Push(Float v) {
    if constexpr (std::is_same<Coef, Float>::value) {
      ShiftIn(history_real_, v);
      if (!pairs_.empty()) {
        const size_t K = K_;
        Float* pairs = pairs_.data() + 2 * static_cast<size_t>(newest_);
        pairs[0] = pairs[1] = v;
        pairs[2 * K] = pairs[2 * K + 1] = v;
      }
      return RealWindow();
    } else {
      return PhaseWindow<Float, Coef>{ShiftIn(history_real_, v), taps_cplx_.data(), K_};
    }
  }

  // The view of the newest input again (real samples and taps).
  RealPhaseWindow RealWindow() const {
    RealPhaseWindow w;
    w.S = history_real_.data() + newest_;
    w.taps = taps_real_.data();
    w.K = K_;
    w.pairs = pairs_.data() + (pairs_.empty() ? 0 : 2 * static_cast<size_t>(newest_));
    w.pair_taps = pair_taps_.data();
    return w;
  }

  // Lanes: the phases c, c+M, ... below L of an input whose first phase is c < min(L, M), in
  // groups of eight (the last group padded with zero phases); each with the bits of Sum.
  bool HasLanesFor(uint32_t c) const { return c < lane_start_.size(); }
  const Float* LaneGroups(uint32_t c) const { return lanes_.data() + lane_start_[c]; }
  // Group `T` (from LaneGroups, advanced by LaneGroupSize per group) of the window S.
  void Sums8(const Float* S, const Float* T, Float* y) const { PhaseSums8(S, T, K_, y); }
  size_t LaneGroupSize() const { return 8 * static_cast<size_t>(K_); }

 private:
  uint32_t L_ = 1;
  uint32_t M_ = 1;
  uint32_t K_ = 0;
  Float_vector taps_real_;
  Complex_vector taps_cplx_;
  // The last K inputs, newest first, at newest_ .. newest_ + K-1. The ring is doubled: a new
  // sample goes one place back (wrapping) and is written into both halves, so the window is
  // always contiguous and a shift costs two stores.
  Float_vector history_real_;
  Complex_vector history_cplx_;
  uint32_t newest_ = 0;
  // Phases k and k+M interleaved, 2K+2 entries for each k below L-M (a zero pair last); the
  // history again with every sample twice (entries 2i and 2i+1 of the plain history's entry i),
  // doubled like it.
  Float_vector pair_taps_;
  Float_vector pairs_;
  // For each first phase c < min(L, M): its groups of eight phases, each K rows of one tap of
  // the eight; lane_start_[c] is where c's groups start.
  Float_vector lanes_;
  std::vector<uint32_t> lane_start_;

  template <typename Sample>
  const Sample* ShiftIn(std::vector<Sample>& ring, const Sample& v) {
    const uint32_t newest = newest_ == 0 ? K_ - 1 : newest_ - 1;
    newest_ = newest;
    ring[newest] = v;
    ring[newest + K_] = v;
    return ring.data() + newest;
  }
  template <typename Coef>
  const std::vector<Coef>& Taps() const {
    if constexpr (std::is_same<Coef, Float>::value)
      return taps_real_;
    else
      return taps_cplx_;
  }
  void BuildPairs();
  void BuildLanes();
};

template <typename Coef>
bool Polyphase::SetTaps(const std::vector<Coef>& h_in, uint32_t L, uint32_t M) {
  L_ = L;
  M_ = M;
  std::vector<Coef> h = h_in;
  const bool ok = !h.empty();
  if (!ok) h.push_back(Coef(0.0f));
  K_ = static_cast<uint32_t>((static_cast<uint64_t>(h.size()) + L - 1) / L);
  h.resize(static_cast<size_t>(L) * K_, Coef(0.0f));
  std::vector<Coef> phases(h.size());
  for (uint32_t k = 0; k < L; ++k)
    for (uint32_t i = 0; i < K_; ++i)
      phases[static_cast<size_t>(k) * K_ + i] = h[k + static_cast<size_t>(i) * L];
  taps_real_.clear();
  taps_cplx_.clear();
  if constexpr (std::is_same<Coef, Float>::value)
    taps_real_ = std::move(phases);
  else
    taps_cplx_ = std::move(phases);
  history_real_.clear();
  history_cplx_.clear();
  newest_ = 0;
  pair_taps_.clear();
  pairs_.clear();
  lanes_.clear();
  lane_start_.clear();
  return ok;
}

template <typename Sample>
void Polyphase::ResetHistory(bool lanes) {
  if constexpr (std::is_same<Sample, Float>::value) {
    history_real_.assign(2 * static_cast<size_t>(K_), 0.0f);
    newest_ = 0;
    if (!taps_real_.empty()) {
      if (L_ > M_) BuildPairs();
      if (lanes) BuildLanes();
    }
  } else {
    history_cplx_.assign(2 * static_cast<size_t>(K_), Complex());
    newest_ = 0;
  }
}

inline void Polyphase::BuildPairs() {
  const uint32_t K = K_;
  const size_t stride = 2 * static_cast<size_t>(K) + 2;
  pair_taps_.assign(static_cast<size_t>(L_ - M_) * stride, 0.0f);
  for (uint32_t k = 0; k + M_ < L_; ++k)
    for (uint32_t i = 0; i < K; ++i) {
      pair_taps_[k * stride + 2 * i] = taps_real_[static_cast<size_t>(k) * K + i];
      pair_taps_[k * stride + 2 * i + 1] = taps_real_[static_cast<size_t>(k + M_) * K + i];
    }
  pairs_.assign(4 * static_cast<size_t>(K), 0.0f);
}

inline void Polyphase::BuildLanes() {
  const uint32_t K = K_;
  const uint32_t starts = L_ < M_ ? L_ : M_;
  lanes_.clear();
  lane_start_.assign(starts, 0);
  for (uint32_t c = 0; c < starts; ++c) {
    lane_start_[c] = static_cast<uint32_t>(lanes_.size());
    const uint32_t phases = (L_ - 1 - c) / M_ + 1;
    for (uint32_t g = 0; g < phases; g += 8) {
      const size_t base = lanes_.size();
      lanes_.resize(base + 8 * static_cast<size_t>(K), 0.0f);
      for (uint32_t j = 0; j < 8 && g + j < phases; ++j) {
        const size_t k = c + static_cast<size_t>(g + j) * M_;
        for (uint32_t i = 0; i < K; ++i)
          lanes_[base + 8 * static_cast<size_t>(i) + j] = taps_real_[k * K + i];
      }
    }
  }
}

}  // namespace kit
}  // namespace Sgl
