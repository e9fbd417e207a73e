// The polyphase kernel of the rate converter and the eight-lane phase sums: every sum, however
// its taps are laid out (phase by phase, in pairs, in lanes of eight), has the bits of the plain
// sum y = S[0]*h[k], then S[i]*h[k + i*L] + y, over the history of the last K inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagram_parts.h"
#include "kit/kernels.h"
#include "kit/polyphase.h"

namespace {

namespace kit = Sgl::kit;
using Sgl::Complex;
using Sgl::Float;

// The products in the forms of the kernels: Complex operators for complex samples, the parts
// of the taps times a real sample.
Float Product(Float s, Float h) { return s * h; }
Complex Product(const Complex& s, Float h) { return s * Complex(h); }
Complex Product(Float s, const Complex& h) { return Complex(s * h.re, s * h.im); }
Complex Product(const Complex& s, const Complex& h) { return s * h; }
Float Add(Float p, Float y) { return p + y; }
Complex Add(const Complex& p, const Complex& y) { return Complex(p.re + y.re, p.im + y.im); }

// Phase k of the prototype h over the inputs x[0 .. n] (newest x[n], zeros before x[0]).
template <typename Sample, typename Coef>
auto PlainSum(const std::vector<Sample>& x, size_t n, const std::vector<Coef>& h, uint32_t L,
              uint32_t k) {
  const size_t K = (h.size() + L - 1) / L;
  auto S = [&](size_t i) { return i <= n ? x[n - i] : Sample(0.0f); };
  auto tap = [&](size_t j) { return j < h.size() ? h[j] : Coef(0.0f); };
  auto y = Product(S(0), tap(k));
  for (size_t i = 1; i < K; ++i) y = Add(Product(S(i), tap(k + i * L)), y);
  return y;
}

bool SameBits(Float a, Float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Complex& a, const Complex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <typename T>
std::vector<T> Values(size_t count, uint32_t seed);
template <>
std::vector<Float> Values<Float>(size_t count, uint32_t seed) {
  return sgltest::Noise(count, seed);
}
template <>
std::vector<Complex> Values<Complex>(size_t count, uint32_t seed) {
  return sgltest::ComplexNoise(count, seed);
}

struct KernelCase {
  uint32_t L, M;
  size_t taps;
};

std::string CaseName(const ::testing::TestParamInfo<KernelCase>& info) {
  return std::to_string(info.param.L) + "_" + std::to_string(info.param.M) + "_" +
         std::to_string(info.param.taps) + "taps";
}

// L up to 3M + 1 (up to four phases an input), L below M (inputs without phases), one tap, taps
// that do not fill the last row, and more than eight phases an input (two lane groups).
const KernelCase kKernelCases[] = {{3, 2, 48}, {3, 2, 47}, {7, 2, 21},  {4, 1, 9}, {2, 3, 20},
                                   {1, 1, 5},  {5, 3, 1},  {17, 2, 70}, {9, 1, 27}};

class PolyphaseKernel : public ::testing::TestWithParam<KernelCase> {};

// Every phase of every input, alone and in pairs, against the plain sum.
TEST_P(PolyphaseKernel, RealSumsAndPairsHaveThePlainBits) {
  const KernelCase& c = GetParam();
  const std::vector<Float> h = sgltest::Noise(c.taps, 61), x = sgltest::Noise(40, 62);
  kit::Polyphase kernel;
  ASSERT_TRUE(kernel.SetTaps(h, c.L, c.M));
  ASSERT_EQ(kernel.Taps(), (c.taps + c.L - 1) / c.L);
  kernel.ResetHistory<Float>(false);
  for (size_t n = 0; n < x.size(); ++n) {
    const kit::RealPhaseWindow w = kernel.Push<Float>(x[n]);
    for (uint32_t k = 0; k < c.L; ++k) {
      ASSERT_TRUE(SameBits(w.Sum(k), PlainSum(x, n, h, c.L, k))) << "input " << n << " phase " << k;
      if (k + c.M >= c.L) continue;
      Float ya, yb;
      w.SumPair(k, ya, yb);
      ASSERT_TRUE(SameBits(ya, PlainSum(x, n, h, c.L, k))) << "pair, input " << n << " " << k;
      ASSERT_TRUE(SameBits(yb, PlainSum(x, n, h, c.L, k + c.M))) << "pair, input " << n << " " << k;
    }
  }
}

// The lanes: for each first phase c < min(L, M), the groups of eight give the phases c, c+M, ...
template <typename Check>
void ForEachLanePhase(const kit::Polyphase& kernel, const Float* S, const KernelCase& c,
                      Check check) {
  const uint32_t starts = c.L < c.M ? c.L : c.M;
  for (uint32_t first = 0; first < starts; ++first) {
    ASSERT_TRUE(kernel.HasLanesFor(first));
    const uint32_t phases = (c.L - 1 - first) / c.M + 1;
    const Float* T = kernel.LaneGroups(first);
    for (uint32_t g = 0; g < phases; g += 8, T += kernel.LaneGroupSize()) {
      Float y[8];
      kernel.Sums8(S, T, y);
      for (uint32_t j = 0; j < 8 && g + j < phases; ++j) check(first + (g + j) * c.M, y[j]);
    }
  }
  EXPECT_FALSE(kernel.HasLanesFor(starts));
}

TEST_P(PolyphaseKernel, LaneSumsHaveThePlainBits) {
  const KernelCase& c = GetParam();
  const std::vector<Float> h = sgltest::Noise(c.taps, 63), x = sgltest::Noise(30, 64);
  kit::Polyphase kernel;
  ASSERT_TRUE(kernel.SetTaps(h, c.L, c.M));
  kernel.ResetHistory<Float>(true);
  ASSERT_TRUE(kernel.HasLanes());
  for (size_t n = 0; n < x.size(); ++n) {
    const Float* S = kernel.Push<Float>(x[n]).S;
    ForEachLanePhase(kernel, S, c, [&](uint32_t k, Float y) {
      ASSERT_TRUE(SameBits(y, PlainSum(x, n, h, c.L, k))) << "input " << n << " phase " << k;
    });
  }
}

template <typename Sample, typename Coef>
void CheckMixedSums(const KernelCase& c) {
  const std::vector<Coef> h = Values<Coef>(c.taps, 65);
  const std::vector<Sample> x = Values<Sample>(30, 66);
  kit::Polyphase kernel;
  ASSERT_TRUE(kernel.SetTaps(h, c.L, c.M));
  kernel.ResetHistory<Sample>(false);
  for (size_t n = 0; n < x.size(); ++n) {
    const kit::PhaseWindow<Sample, Coef> w = kernel.Push<Coef>(x[n]);
    for (uint32_t k = 0; k < c.L; ++k)
      ASSERT_TRUE(SameBits(w.Sum(k), PlainSum(x, n, h, c.L, k))) << "input " << n << " phase " << k;
  }
}

TEST_P(PolyphaseKernel, ComplexSumsHaveThePlainBits) {
  CheckMixedSums<Complex, Float>(GetParam());
  CheckMixedSums<Float, Complex>(GetParam());
  CheckMixedSums<Complex, Complex>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ratios, PolyphaseKernel, ::testing::ValuesIn(kKernelCases), CaseName);

// Set up again with other factors, the kernel keeps nothing of the first set-up: no pairs or
// lanes of another K, a history of zeros.
TEST(PolyphaseKernelSetUp, AgainStartsFromNothing) {
  const std::vector<Float> h = sgltest::Noise(30, 67), x = sgltest::Noise(12, 68);
  kit::Polyphase kernel;
  ASSERT_TRUE(kernel.SetTaps(sgltest::Noise(6, 69), 5, 2));
  kernel.ResetHistory<Float>(true);
  for (Float v : sgltest::Noise(7, 70)) kernel.Push<Float>(v);
  ASSERT_TRUE(kernel.SetTaps(h, 1, 2));
  EXPECT_FALSE(kernel.HasLanes());
  kernel.ResetHistory<Float>(false);
  for (size_t n = 0; n < x.size(); ++n)
    ASSERT_TRUE(SameBits(kernel.Push<Float>(x[n]).Sum(0), PlainSum(x, n, h, 1, 0))) << n;
}

// No taps: the single tap 0 (the converter logs and emits zeros at its rate).
TEST(PolyphaseKernelSetUp, EmptyTapsBecomeOneZeroTap) {
  kit::Polyphase kernel;
  EXPECT_FALSE(kernel.SetTaps(std::vector<Complex>(), 3, 2));
  EXPECT_EQ(kernel.Taps(), 1u);
  kernel.ResetHistory<Float>(false);
  const Complex y = kernel.Push<Complex>(Float(2.5f)).Sum(2);
  EXPECT_EQ(y.re, 0.0f);
  EXPECT_EQ(y.im, 0.0f);
}

// Eight phase sums side by side: lane j of every count K is the plain sum of phase j, with the
// rows read no further than row K-1.
TEST(PhaseSums8, EachLaneHasTheBitsOfItsPlainSum) {
  for (uint32_t K = 1; K <= 19; ++K) {
    const std::vector<Float> S = sgltest::Noise(K, 71 + K);
    const std::vector<Float> T = sgltest::Noise(8 * static_cast<size_t>(K), 91 + K);
    Float y[8];
    kit::PhaseSums8(S.data(), T.data(), K, y);
    for (uint32_t j = 0; j < 8; ++j)
      EXPECT_TRUE(SameBits(y[j], kit::PhaseSum(S.data(), T.data(), j, 8, K)))
          << "K " << K << " lane " << j;
  }
}

}  // namespace
