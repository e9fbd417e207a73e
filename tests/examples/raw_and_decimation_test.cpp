// The raw-float example against the detector's formula on its own input, and the decimation
// example's wave file against every 44th (or 8th) input sample; files read with NumPy/wave.
#include "example_env.h"
#include "oracle.h"

#include <cmath>

namespace sgltest {
namespace {

std::vector<double> Stored(const std::string& path, const char* container, const char* type,
                           const char* channels) {
  return sgltest::RunOracle("sample_files.py", {}, {path, container, type, channels});
}

TEST_F(ExampleTest, DetectorExampleWritesTheDifferentialProduct) {
  sgltest::LogCapture log;
  EXPECT_EQ(test_1(0, nullptr), 0);
  const std::vector<double> x = Stored(Path("SglElib.wav"), "raw", "f4", "1");
  const std::vector<double> y = Stored(Path("output.flt"), "raw", "f4", "2");
  ASSERT_EQ(x.size(), 1 + 120000u);
  ASSERT_EQ(y.size(), 1 + 2 * 120000u);
  // Both parts carry x(n): u(n) = x(n)(1 + j), and u(n) conj(u(n-1)) = 2 x(n) x(n-1).
  EXPECT_EQ(y[1], 0.0);
  EXPECT_EQ(y[2], 0.0);
  for (size_t n = 1; n < 120000; ++n) {
    ASSERT_NEAR(y[1 + 2 * n], 2.0 * x[1 + n] * x[n], 1e-6) << n;
    ASSERT_EQ(y[2 + 2 * n], 0.0) << n;
  }
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
}

TEST_F(ExampleTest, DetectorExampleWithoutItsInputWritesZeros) {
  std::filesystem::remove("SglElib.wav");
  sgltest::LogCapture log;
  EXPECT_EQ(test_1(0, nullptr), 0);
  EXPECT_GT(log.ErrorCount(), 0u);
  const std::vector<double> y = Stored(Path("output.flt"), "raw", "f4", "2");
  ASSERT_EQ(y.size(), 1 + 2 * 120000u);
  for (size_t k = 1; k < y.size(); ++k) ASSERT_EQ(y[k], 0.0) << k;
}

struct DecimationCase {
  const char* name;
  uint32_t rate;    // 0: the generated 44100 Hz file
  uint32_t frames;  // of a silent file written here
  double out_rate;
  size_t step;
  bool clock4_drawn;  // the divide-by-4 clock has a source only in the 44100 Hz branch
};

class DecimationTest : public ExampleTest, public ::testing::WithParamInterface<DecimationCase> {};

TEST_P(DecimationTest, KeepsOneSampleInStep) {
  const DecimationCase& c = GetParam();
  if (c.rate != 0) WriteSilentWave("test_new.wav", c.rate, 1, c.frames);
  EXPECT_EQ(test_8(), 0);
  EXPECT_TRUE(DotAccepts("test.dot"));
  const std::string dot = ReadAll("test.dot");
  EXPECT_EQ(dot.find("label = \"cycle length=4\"") != std::string::npos, c.clock4_drawn) << dot;
  EXPECT_NE(dot.find("label = \"cycle length=" + std::to_string(c.step) + "\""), std::string::npos)
      << dot;

  const std::vector<double> info = sgltest::RunOracle("wave_info.py", {}, {Path("out.wav"), "0"});
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], 1.0);
  EXPECT_EQ(info[1], 2.0);
  EXPECT_EQ(info[2], c.out_rate);
  const std::vector<double> in = Stored(Path("test_new.wav"), "wav", "i2", "1");
  const std::vector<double> out = Stored(Path("out.wav"), "wav", "i2", "1");
  const size_t n_in = in.size() - 1, n_out = out.size() - 1;
  EXPECT_EQ(static_cast<double>(n_out), info[3]);
  // The run stops after the first 1000-cycle pass whose segment read found the file exhausted,
  // at most one segment and one pass after its end.
  EXPECT_GE(n_out * c.step, n_in);
  EXPECT_LE(n_out * c.step, n_in + Sgl::File_buffer_size + 1000 + c.step);
  for (size_t k = 0; k < n_out; ++k) {
    const double expected = k * c.step < n_in ? in[1 + k * c.step] : 0.0;
    ASSERT_NEAR(out[1 + k], expected, 1.0) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, DecimationTest,
                         ::testing::Values(DecimationCase{"Generated44100", 0, 0, 1002.0, 44, true},
                                           DecimationCase{"Silent8000", 8000, 4000, 1000.0, 8,
                                                          false}),
                         [](const ::testing::TestParamInfo<DecimationCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ExampleTest, DecimationExampleBuildsNothingForOtherRates) {
  WriteSilentWave("test_new.wav", 16000, 1, 50);
  sgltest::LogCapture log;
  EXPECT_EQ(test_8(), 0);
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
  EXPECT_TRUE(DotAccepts("test.dot"));
  // The source's output stays unconnected: every sample it emits is reported.
  EXPECT_GE(log.ErrorCount(), 50u);
}

}  // namespace
}  // namespace sgltest
