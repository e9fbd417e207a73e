// Automatic gain control and dynamic compressor against plain float32 recursions written from
// their definitions, plus the worked examples, the parameter corrections and the refusals.
#include <cmath>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::Noise;
using sgltest::RunThrough;

// ---------------------------------------------------------------------------------------------
// AGC

// P <- alfa |x|^2 + (1 - alfa) P, y = x sqrt(Pout / P); while P gives no gain (0, subnormal,
// negative) the previous gain holds.
std::vector<Sgl::Float> AgcReference(float alfa, float P, float Pout, const std::vector<float>& x) {
  // The root is taken in double and then narrowed. The comparison below demands equal values, so
  // the kind and order of the roundings here are part of the reference.
  const float target = static_cast<float>(std::sqrt(static_cast<double>(Pout)));
  // This start value matters only when the first update gives no usable power; otherwise the loop
  // replaces it before the first output.
  float gain = (P > 0 && std::isnormal(P)) ? target / std::sqrt(P) : 1.0f;
  std::vector<Sgl::Float> y;
  for (size_t i = 0; i + 1 < x.size(); i += 2) {
    const float re = x[i], im = x[i + 1];
    const float power = re * re + im * im;
    // The estimate takes in the current sample before the gain is formed, so a sample is scaled by
    // a gain that already contains its own power.
    P = alfa * power + (1.0f - alfa) * P;
    // isnormal also rejects infinity and NaN, so the gain then stays at its last good value along
    // with the cases of zero and subnormal power.
    if (P > 0 && std::isnormal(P)) gain = target / std::sqrt(P);
    y.push_back(re * gain);
    y.push_back(im * gain);
  }
  return y;
}

struct AgcCase {
  const char* name;
  float alfa, init_power, out_power;
  std::vector<Sgl::Float> x;  // re, im per sample
  // Delivers im before re within a cycle. The reference takes no notice of it, because arrival
  // order must not change the result.
  bool reversed;
};

class AgcRecursion : public BlocksTest, public ::testing::WithParamInterface<AgcCase> {};

TEST_P(AgcRecursion, MatchesFloatRecursionBitForBit) {
  const AgcCase& c = GetParam();
  Sgl::u::AGC agc(c.alfa, c.init_power, c.out_power);
  const std::vector<Sgl::Float> y = RunThrough(agc, 2, c.x, c.reversed);
  const std::vector<Sgl::Float> ref = AgcReference(c.alfa, c.init_power, c.out_power, c.x);
  ASSERT_EQ(y.size(), ref.size());
  for (size_t i = 0; i < y.size(); ++i) {
    // Equality alone would accept the same infinity on both sides, so finiteness is checked
    // separately.
    ASSERT_TRUE(std::isfinite(y[i])) << "at " << i;
    ASSERT_EQ(y[i], ref[i]) << "at " << i;
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// `zeros` counts complex samples, hence twice as many values in front of the tail.
std::vector<Sgl::Float> ZerosThen(size_t zeros, std::vector<Sgl::Float> tail) {
  std::vector<Sgl::Float> x(2 * zeros, 0.0f);
  x.insert(x.end(), tail.begin(), tail.end());
  return x;
}

// With alfa = 0.5 and zero input the power 4 halves at every sample and falls below the smallest
// normal float, 2^-126, at the 129th of 300 samples. In "signal_then_silence" the square of 1e-30
// underflows to 0, so that sample still uses the held gain. With alfa = 0 the gain remains sqrt(1
// / 4) = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgcRecursion,
    ::testing::Values(AgcCase{"slow_tracking", 0.01f, 0.0002f, 1.0f, Noise(800, 3), false},
                      AgcCase{"fast_tracking_im_first", 0.3f, 1.0f, 2.0f, Noise(400, 4), true},
                      AgcCase{"alfa_1", 1.0f, 5.0f, 0.5f, Noise(200, 5), false},
                      AgcCase{"alfa_0_fixed_gain", 0.0f, 4.0f, 1.0f, Noise(200, 6), false},
                      // Estimate 0: zero input on a zero start, then signal.
                      AgcCase{"zero_start", 0.5f, 0.0f, 1.0f, ZerosThen(5, Floats({1, 0, 0, 2})),
                              false},
                      // Estimate decays through the subnormal range to 0.
                      AgcCase{"decay_to_zero", 0.5f, 4.0f, 1.0f,
                              ZerosThen(0, std::vector<Sgl::Float>(600, 0.0f)), false},
                      AgcCase{"signal_then_silence", 1.0f, 1.0f, 1.0f,
                              Floats({2, 0, 0, 0, 1e-30, 0, 0, 3}), false}),
    [](const ::testing::TestParamInfo<AgcCase>& info) { return info.param.name; });

TEST_F(BlocksTest, AgcWorkedExampleAndLayout) {
  Sgl::u::AGC agc(0.01f, 0.0002f, 1.0f);
  EXPECT_EQ(agc.GetName(), "AGC");
  EXPECT_EQ(agc.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(agc.Output("out.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_FALSE(agc.SetConstInput("in.re", 1.0f));
  // The sample's power 0.01^2 + 0.01^2 = 0.0002 equals the initial estimate, so the estimate stays
  // put. The gain is 1 / sqrt(0.0002) = 70.71 and both parts become 0.7071.
  const std::vector<Sgl::Float> y = RunThrough(agc, 2, Floats({0.01, 0.01}));
  ASSERT_EQ(y.size(), 2u);
  EXPECT_NEAR(y[0], 0.70710678, 1e-5);
  EXPECT_NEAR(y[1], 0.70710678, 1e-5);
  EXPECT_NEAR(agc.GetPower(), 0.0002, 1e-9);
}

// A zero estimate must not turn the output into NaN for the rest of the run.
TEST_F(BlocksTest, AgcKeepsLastFiniteGainWhileEstimateIsZero) {
  // With alfa = 1 the estimate is the power of the current sample alone. It runs 4, 0, 16, and the
  // gain runs 0.5, 0.5 (held), 0.25, which gives the outputs 1, 0, 1.
  Sgl::u::AGC agc(1.0f, 1.0f, 1.0f);
  const std::vector<Sgl::Float> y = RunThrough(agc, 2, Floats({2, 0, 0, 0, 4, 0}));
  EXPECT_EQ(y, Floats({1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(agc.GetPower(), 16.0f);
}

// ---------------------------------------------------------------------------------------------
// DynamicCompressor

// Window of N powers (each divided by N, summed as a running sum), gain (P/Po)^alfa, output
// the sample D sets earlier.
std::vector<Sgl::Float> CompressorReference(int N, int D, float a0, float Po_dB, bool complex,
                                            const std::vector<float>& x) {
  // The exponent applies to power, hence the division by 2. A ratio a0 = 2 gives -0.25, so louder
  // input gets less gain; a0 = 1 gives 0 and a constant gain of 1; a0 = 0.5 gives +0.5 and
  // expands.
  const float alfa = (1.0f / a0 - 1.0f) / 2.0f;
  // Po^-alfa is worked out once, so (P / Po)^alfa becomes pow(sum, alfa) * factor in the loop.
  // Here -10 dB is the power 0.1.
  const float factor = std::pow(std::pow(10.0f, Po_dB / 10.0f), -alfa);
  std::vector<float> powers(N, 0.0f);
  float sum = 0.0f;
  const size_t step = complex ? 2 : 1;
  std::vector<Sgl::Float> y;
  for (size_t n = 0; n * step < x.size(); ++n) {
    const float re = x[n * step], im = complex ? x[n * step + 1] : 0.0f;
    const float p = (complex ? re * re + im * im : re * re) / static_cast<float>(N);
    // The oldest power must be subtracted before its slot is overwritten. The running sum is kept
    // instead of a fresh addition because its rounding errors build up over time, and the block's
    // values are compared exactly.
    sum -= powers[n % N];
    powers[n % N] = p;
    sum += p;
    // Below the threshold the gain is 1. Without that branch a sum of 0 with a negative exponent
    // would give infinity, and a sum pushed slightly below 0 by rounding would give NaN.
    const float g = static_cast<double>(sum) >= 1e-11 ? std::pow(sum, alfa) * factor : 1.0f;
    const bool have = static_cast<int>(n) >= D;
    // For n < D the unsigned subtraction wraps round, but the index is used only when `have` is
    // true. The first D outputs are therefore 0.
    const size_t src = n - static_cast<size_t>(D);
    y.push_back(have ? x[src * step] * g : 0.0f);
    if (complex) y.push_back(have ? x[src * step + 1] * g : 0.0f);
  }
  return y;
}

struct CompressorCase {
  const char* name;
  // D_in goes to the constructor and D to the reference, so a wrong correction of the delay shows
  // up as a shifted output.
  int N, D_in, D;  // D: the delay in force after the corrections
  float a0, Po_dB;
  bool complex;
  // Texts the constructor is expected to log, one for each corrected parameter; empty when the
  // arguments are taken as they are.
  std::vector<const char*> infos;
};

class CompressorRecursion : public BlocksTest,
                            public ::testing::WithParamInterface<CompressorCase> {};

TEST_P(CompressorRecursion, MatchesFloatRecursionBitForBit) {
  const CompressorCase& c = GetParam();
  Sgl::u::DynamicCompressor comp(c.N, c.a0, c.Po_dB, c.complex, c.D_in);
  std::vector<Sgl::Float> x = Noise(c.complex ? 600 : 300, 9);
  // The first third is 100 times smaller in amplitude, so the gain has to follow a jump in level
  // when the full noise begins.
  for (size_t i = 0; i < x.size() / 3; ++i) x[i] *= 0.01f;  // a quiet passage first
  const std::vector<Sgl::Float> y = RunThrough(comp, c.complex ? 2 : 1, x);
  const std::vector<Sgl::Float> ref =
      CompressorReference(c.N < 1 ? 1 : c.N, c.D, c.a0, c.Po_dB, c.complex, x);
  ASSERT_EQ(y.size(), ref.size());
  for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], ref[i]) << "at " << i;
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  // The number of log lines must match as well, so an additional message fails the case. As the
  // error count is 0, corrections are reported without counting as errors.
  EXPECT_EQ(log_.lines().size(), c.infos.size()) << log_.Dump();
  for (const char* text : c.infos)
    EXPECT_TRUE(log_.Has("Sgl::u::DynamicCompressor::DynamicCompressor", text)) << text;
}

// A delay of -1 selects the centre (N - 1) / 2 of the window, which is 2 for N = 5 and 1 for N =
// 4. Values below -1 become 0, and 7 with N = 4 becomes the largest delay, 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompressorRecursion,
    ::testing::Values(
        CompressorCase{"real_no_delay", 8, 0, 0, 2.0f, -10.0f, false, {}},
        CompressorCase{"complex_no_delay", 8, 0, 0, 3.0f, 0.0f, true, {}},
        CompressorCase{"real_centre_of_5", 5, -1, 2, 2.0f, -6.0f, false, {}},
        CompressorCase{"real_centre_of_4", 4, -1, 1, 2.0f, -6.0f, false, {}},
        CompressorCase{"complex_delay_3", 16, 3, 3, 0.5f, -20.0f, true, {}},
        CompressorCase{"a0_1_passes", 6, 2, 2, 1.0f, 0.0f, false, {}},
        CompressorCase{"size_0", 0, 0, 0, 2.0f, 0.0f, false, {"BufferSize_in <= 0"}},
        CompressorCase{"delay_below_minus_1", 4, -5, 0, 2.0f, 0.0f, false, {"OutputDelay_in < -1"}},
        CompressorCase{
            "delay_too_large", 4, 7, 3, 2.0f, 0.0f, true, {"OutputDelay_in >= BufferSize_in"}}),
    [](const ::testing::TestParamInfo<CompressorCase>& info) { return info.param.name; });

TEST_F(BlocksTest, CompressorWorkedExample) {
  Sgl::u::DynamicCompressor comp(4, 2.0f, 0.0f, false, 0);
  EXPECT_EQ(comp.GetName(), "DynamicCompressor");
  const std::vector<Sgl::Float> y = RunThrough(comp, 1, Floats({0.1, 0.1, 0.1, 0.1, 0.1}));
  ASSERT_EQ(y.size(), 5u);
  EXPECT_NEAR(y[3], 0.31623, 1e-4);
  EXPECT_NEAR(y[4], 0.31623, 1e-4);
}

// A power of 1e-14, divided by 4, lies below the 1e-11 threshold, so the samples must come through
// unchanged and can be compared exactly.
TEST_F(BlocksTest, CompressorSilenceHasUnitGain) {
  Sgl::u::DynamicCompressor comp(4, 2.0f, 0.0f, false, 0);
  EXPECT_EQ(RunThrough(comp, 1, Floats({1e-7, -1e-7, 0})), Floats({1e-7, -1e-7, 0}));
}

// a0 = 0 has no gain law: refused, and the block emits 0.0 per set so the diagram runs on.
TEST_F(BlocksTest, CompressorRefusesZeroRatio) {
  for (bool complex : {false, true}) {
    log_.clear();
    Sgl::u::DynamicCompressor comp(4, 0.0f, 0.0f, complex, 0);
    EXPECT_TRUE(log_.HasError("Sgl::u::DynamicCompressor::DynamicCompressor",
                              "a0 = 0 gives no compression law"))
        << log_.Dump();
    // The four values are four real samples or two complex ones. Either way one zero is expected
    // per input value.
    const std::vector<Sgl::Float> y = RunThrough(comp, complex ? 2 : 1, Floats({1, 2, 3, 4}));
    EXPECT_EQ(y, std::vector<Sgl::Float>(4, 0.0f));
  }
}

}  // namespace
