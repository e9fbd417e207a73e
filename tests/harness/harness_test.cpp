// The shared test helpers themselves: reference failures end a test with their reason, array
// comparisons locate what misses, the recording sink keeps every arrival.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "array_compare.h"
#include "diagram_parts.h"
#include "oracle.h"

namespace {

const std::string kServer = std::string(SGL_ORACLE_DIR) + "/oracle_io.py";

std::string FailureOf(sgltest::Oracle& oracle, const std::string& script) {
  try {
    oracle.Run(script, {{1, 2}, {0, 0}}, {"fft"});
  } catch (const sgltest::OracleFailure& failure) {
    return failure.what();
  }
  return "";
}

TEST(KitOracle, FailuresCarryTheirReason) {
  const struct {
    const char* what;
    std::vector<std::string> command;
    const char* script;
    const char* reason;
  } cases[] = {
      {"no interpreter",
       {"/nonexistent/python3", kServer},
       "fft.py",
       "cannot start the interpreter"},
      // -S leaves out the site packages: numpy cannot be imported.
      {"no numpy", {SGL_PYTHON, "-S", kServer}, "fft.py", "No module named 'numpy'"},
      {"no such script", {SGL_PYTHON, kServer}, "missing.py", "missing.py"},
      {"interpreter ends at once", {SGL_PYTHON, "-c", "pass"}, "fft.py", "exited with status 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sgltest::Oracle oracle(c.command);
    const std::string failure = FailureOf(oracle, c.script);
    EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
    // The next request is answered or refused the same way, never hangs or crashes.
    EXPECT_NE(FailureOf(oracle, c.script).find(c.reason), std::string::npos);
  }
}

TEST(KitOracle, OneInterpreterAnswersInOrderAndExactly) {
  sgltest::Oracle oracle({SGL_PYTHON, kServer});
  const double third = 1.0 / 3.0;
  for (int round = 0; round < 3; ++round) {
    // cumsum of a single value is that value, bit for bit.
    EXPECT_EQ(oracle.Run("running.py", {{third}}, {"cumsum"}), std::vector<double>{third});
    EXPECT_EQ(oracle.Run("running.py", {{1, 2, 3}}, {"cumsum"}), (std::vector<double>{1, 3, 6}));
    EXPECT_EQ(oracle.Run("windows.py", {}, {}), std::vector<double>{});
  }
}

TEST(KitArrays, FailureNamesCountLargestErrorAndFirstIndices) {
  const std::vector<double> expected{0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<double> actual = expected;
  EXPECT_TRUE(sgltest::ArraysNear(expected, actual, 0.0));
  actual[1] += 0.5;
  actual[4] += 2.0;
  actual[6] = std::numeric_limits<double>::quiet_NaN();
  const ::testing::AssertionResult result = sgltest::ArraysNear(expected, actual, 0.1);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("3 of 8 values miss"), std::string::npos) << message;
  // A NaN is the worst error of all.
  EXPECT_NE(message.find("largest error nan at [6]"), std::string::npos) << message;
  actual[6] = 6;
  EXPECT_NE(std::string(sgltest::ArraysNear(expected, actual, 0.1).message())
                .find("largest error 2 at [4]"),
            std::string::npos);
  actual[6] = std::numeric_limits<double>::quiet_NaN();
  for (const char* index : {"[1]", "[4]", "[6]"})
    EXPECT_NE(message.find(index), std::string::npos) << message;

  EXPECT_FALSE(sgltest::ArraysNear(expected, std::vector<float>(7), 1.0));
  std::vector<double> bounds(8, 0.1);
  bounds[1] = bounds[4] = 3;
  bounds[6] = std::numeric_limits<double>::infinity();  // NaN still misses
  EXPECT_NE(std::string(sgltest::ArraysNear(expected, actual, bounds).message()).find("1 of 8"),
            std::string::npos);
}

TEST(KitDiagram, NoiseHashAndPairs) {
  // The generator of the pinned hashes: its first values and their hash never change.
  const std::vector<Sgl::Float> noise = sgltest::Noise(4, 1);
  sgltest::Lcg lcg = sgltest::Lcg::Seeded(1);
  for (Sgl::Float v : noise) EXPECT_EQ(v, lcg.Next());
  EXPECT_EQ(sgltest::Fnv1a::Of(std::vector<Sgl::Float>{}), 0xCBF29CE484222325ull);
  EXPECT_EQ(sgltest::Fnv1a::Of(sgltest::ComplexNoise(2, 1)), sgltest::Fnv1a::Of(noise));
  EXPECT_EQ(sgltest::FromPairs({1, 2, 3, 4}, false), (std::vector<double>{1, 3}));
  EXPECT_EQ(sgltest::Part(sgltest::Floats({1, 2, 3, 4}), true, 1), (std::vector<double>{2, 4}));
}

}  // namespace
