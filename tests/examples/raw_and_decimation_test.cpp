// The raw-float example against the detector's formula on its own input; files read with NumPy.
#include "example_env.h"
#include "oracle.h"

#include <cmath>

namespace exampletest {
namespace {

std::vector<double> Stored(const std::string& path, const char* container, const char* type, const char* channels) {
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

}  // namespace
}  // namespace exampletest
