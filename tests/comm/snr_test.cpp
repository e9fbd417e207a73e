// BPSK SNR estimator block and PSK SNR function: worked examples, a float32 reference written
// from the definition on generated symbols, noise-free symbols and the refused sizes.
#include <cmath>
#include <limits>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::Noise;

// Plays complex symbols into "in" and records "snr", the block's only output.
std::vector<Sgl::Float> RunThrough(Sgl::u::BPSK_SNR_estimator& est, unsigned lines,
                                   const std::vector<Sgl::Float>& x, bool reversed = false) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, lines, x, reversed);
  sgltest::RecordingSink sink(1);
  EXPECT_TRUE(source.Output("out") >> est.Input("in"));
  EXPECT_TRUE(est.Output("snr") >> sink.Input("in"));
  Sgl::Clock::Execute(master, x.size() / lines);
  return sink.All();
}

// Mean of |re| over the last N symbols (a fresh sum each time), noise of the current symbol.
std::vector<double> BlockReference(int N, const std::vector<float>& x) {
  // The window starts with N zeros and the sum is divided by N from the first symbol on, so the
  // mean builds up over the first N symbols. With N = 4 a first symbol of (1, 0) gives v = 0.25,
  // dev = 0.75 and an SNR of 0.0625 / 0.5625.
  std::vector<double> window(N, 0.0);
  std::vector<double> y;
  for (size_t i = 0; i + 1 < x.size(); i += 2) {
    // Each symbol overwrites the one N places older.
    window[(i / 2) % N] = std::fabs(x[i]);
    double v = 0;
    for (double w : window) v += w;
    v /= N;
    const double dev = std::fabs(x[i]) - v;
    y.push_back(v * v / (dev * dev + double(x[i + 1]) * x[i + 1]));
  }
  return y;
}

struct BlockCase {
  const char* name;
  int N;
  std::vector<Sgl::Float> x;
  std::vector<double> y;
};

class SnrBlock : public BlocksTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(SnrBlock, WorkedExamples) {
  const BlockCase& c = GetParam();
  Sgl::u::BPSK_SNR_estimator est(c.N);
  const std::vector<Sgl::Float> y = RunThrough(est, 2, c.x);
  ASSERT_EQ(y.size(), c.y.size());
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.y[i], 1e-3 * std::fabs(c.y[i])) << i;
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// With a window of 1 the mean equals |re| and the noise is the imaginary part alone: (2, 0.5)
// gives 4 / 0.25 = 16. In sign_ignored the mean goes from 1/3 to 2/3 as two of the three places
// fill, with -1 counted as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnrBlock,
    ::testing::Values(
        BlockCase{"window_4", 4, Floats({1, 0, 1, 0.1}), {0.0625 / 0.5625, 0.25 / 0.26}},
        BlockCase{"window_1", 1, Floats({2, 0.5, -3, 1}), {16.0, 9.0}},
        BlockCase{"sign_ignored",
                  3,
                  Floats({-1, 0.1, 1, 0.1}),
                  {1.0 / 9 / (4.0 / 9 + 0.01), 4.0 / 9 / (1.0 / 9 + 0.01)}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

TEST_F(BlocksTest, SnrBlockMatchesReferenceOnNoisySymbols) {
  // 2000 values make 1000 symbols. The sign and the disturbance of a real part come from the same
  // noise value, so |re| is never below 1.
  std::vector<Sgl::Float> x = Noise(2000, 21);
  for (size_t i = 0; i < x.size(); i += 2) {
    x[i] = (x[i] > 0 ? 1.0f : -1.0f) + 0.2f * x[i];
    x[i + 1] *= 0.2f;
  }
  Sgl::u::BPSK_SNR_estimator est(16);
  EXPECT_EQ(est.GetName(), "BPSK_SNR_estimator");
  EXPECT_EQ(est.Output("snr").Outputs, std::vector<unsigned>({0}));
  const std::vector<Sgl::Float> y = RunThrough(est, 2, x, true);
  const std::vector<double> ref = BlockReference(16, x);
  ASSERT_EQ(y.size(), ref.size());
  for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], ref[i], 1e-3 * ref[i] + 1e-6) << i;
}

// No noise at all: an infinite ratio, not NaN; no signal and no noise: 0.
TEST_F(BlocksTest, SnrBlockNoiseFreeSymbols) {
  // A window of 1 makes the mean equal to |re|, so (1, 0) leads to 1 / 0 and (0, 0) to 0 / 0,
  // which must be turned into 0.
  Sgl::u::BPSK_SNR_estimator est(1);
  const std::vector<Sgl::Float> y = RunThrough(est, 2, Floats({1, 0, 0, 0}));
  ASSERT_EQ(y.size(), 2u);
  EXPECT_EQ(y[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(y[1], 0.0f);
}

TEST_F(BlocksTest, SnrBlockRefusesEmptyWindow) {
  for (int N : {0, -3}) {
    log_.clear();
    Sgl::u::BPSK_SNR_estimator est(N);
    EXPECT_TRUE(log_.HasError("Sgl::u::BPSK_SNR_estimator::BPSK_SNR_estimator",
                              "segment_size (=" + std::to_string(N) + ") must be at least 1"))
        << log_.Dump();
    // A refused block keeps its ports and still sends one value per symbol, a plain 0.
    EXPECT_EQ(RunThrough(est, 2, Floats({1, 0.1, 1, 0.2})), Floats({0, 0}));
  }
}

struct FunctionCase {
  const char* name;
  int n;
  std::vector<Sgl::Float> buffer;
  double bpsk, qpsk;
};

class SnrFunction : public BlocksTest, public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(SnrFunction, WorkedExamples) {
  const FunctionCase& c = GetParam();
  // Starting at -1, which no SNR can be, shows whether both results were written.
  Sgl::Float bpsk = -1, qpsk = -1;
  Sgl::f::PSK_SNR_estimator(c.n, c.buffer, bpsk, qpsk);
  EXPECT_NEAR(bpsk, c.bpsk, 1e-3 * std::fabs(c.bpsk));
  // For an infinite expectation the tolerance would be infinite too, so EXPECT_NEAR can't judge it
  // and the values are compared directly.
  if (std::isinf(c.qpsk))
    EXPECT_EQ(qpsk, std::numeric_limits<float>::infinity());
  else
    EXPECT_NEAR(qpsk, c.qpsk, 1e-3 * std::fabs(c.qpsk));
  EXPECT_EQ(log_.ErrorCount(), 0u);
}

// In bpsk_example the mean of |re| is 0.95 and the noise (2 * 0.05^2 + 2 * 0.1^2) / 2 = 0.0125, so
// the BPSK value is 0.9025 / 0.0125 = 72.2. In qpsk_noise_free the imaginary part is signal for
// QPSK but pure noise for BPSK, hence 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnrFunction,
    ::testing::Values(
        // QPSK: v = (0.95 + 0.1) / 2 = 0.525; noise (0.475^2 + 0.425^2) * 2 / 2.
        FunctionCase{"bpsk_example", 2, Floats({1, 0.1, -0.9, -0.1}), 72.2,
                     2 * 0.525 * 0.525 /
                         (0.475 * 0.475 + 0.425 * 0.425 + 0.375 * 0.375 + 0.425 * 0.425) * 2},
        FunctionCase{"qpsk_noise_free", 2, Floats({1, 1, -1, 1}), 1.0,
                     std::numeric_limits<double>::infinity()},
        // Values beyond 2n are ignored.
        FunctionCase{"longer_buffer", 1, Floats({2, 1, 99, 99}), 4.0, 2 * 1.5 * 1.5 / 0.5}),
    [](const ::testing::TestParamInfo<FunctionCase>& info) { return info.param.name; });

TEST_F(BlocksTest, SnrFunctionMatchesReferenceOnNoisySymbols) {
  const std::vector<Sgl::Float> noise = Noise(400, 5);
  std::vector<Sgl::Float> buffer(noise.size());
  // The sign comes from noise value i and the disturbance from value 7i mod 400. As 7 and 400
  // share no factor, each noise value serves once as a disturbance.
  for (size_t i = 0; i < buffer.size(); ++i)
    buffer[i] = (noise[i] > 0 ? 0.7f : -0.7f) + 0.1f * noise[(i * 7) % noise.size()];
  const int n = 200;
  double mre = 0, mim = 0;
  for (int i = 0; i < n; ++i) {
    mre += std::fabs(buffer[2 * i]);
    mim += std::fabs(buffer[2 * i + 1]);
  }
  mre /= n;
  mim /= n;
  double nb = 0, nq = 0;
  // QPSK measures both parts against one common mean, while BPSK uses the mean of |re| and counts
  // the whole imaginary part as noise. The means cover the whole buffer here, not a sliding
  // window, so the noise needs a second pass.
  const double vq = (mre + mim) / 2;
  for (int i = 0; i < n; ++i) {
    nb += std::pow(std::fabs(buffer[2 * i]) - mre, 2) + std::pow(buffer[2 * i + 1], 2);
    nq +=
        std::pow(std::fabs(buffer[2 * i]) - vq, 2) + std::pow(std::fabs(buffer[2 * i + 1]) - vq, 2);
  }
  Sgl::Float bpsk = 0, qpsk = 0;
  Sgl::f::PSK_SNR_estimator(n, buffer, bpsk, qpsk);
  EXPECT_NEAR(bpsk, mre * mre / (nb / n), 1e-4 * bpsk);
  EXPECT_NEAR(qpsk, 2 * vq * vq / (nq / n), 1e-4 * qpsk);
}

TEST_F(BlocksTest, SnrFunctionRefusesBadSizes) {
  struct Bad {
    int n;
    size_t values;
    const char* message;
  };
  // Three symbols need 2 * 3 = 6 values, so a buffer of 5 is one short. A refused call must still
  // set both results, from -1 to 0.
  for (const Bad& b : {Bad{0, 4, "buffer_size (=0) must be at least 1"},
                       Bad{-2, 4, "buffer_size (=-2) must be at least 1"},
                       Bad{3, 5, "buffer holds 5 values, 6 needed for buffer_size = 3"}}) {
    log_.clear();
    Sgl::Float bpsk = -1, qpsk = -1;
    Sgl::f::PSK_SNR_estimator(b.n, std::vector<Sgl::Float>(b.values, 1.0f), bpsk, qpsk);
    EXPECT_TRUE(log_.HasError("Sgl::f::PSK_SNR_estimator", b.message)) << log_.Dump();
    EXPECT_EQ(bpsk, 0.0f);
    EXPECT_EQ(qpsk, 0.0f);
  }
}

}  // namespace
