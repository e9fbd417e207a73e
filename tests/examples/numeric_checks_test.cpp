// The solver checks: their exact log lines per mode, and a solution that agrees with numpy.
#include <cstdlib>

#include "example_env.h"
#include "oracle.h"

namespace sgltest {
namespace {

struct SolverCase {
  // Selects test_SolveMatrix_prec over test_SolveMatrix, and with it the function name expected in
  // the unsupported-mode line.
  bool precise;
  int mode;
  const char* call;  // the logged call, or nullptr for an unsupported mode
};

// Flattens each log entry to one string: the bare source when the message is empty, otherwise
// "Info(source): message". An error entry fails the test but is still added, so later indexes
// don't shift.
std::vector<std::string> Messages(const sgltest::LogCapture& log) {
  std::vector<std::string> text;
  for (const sgltest::LogLine& line : log.lines()) {
    EXPECT_FALSE(line.is_error) << line.source << line.message;
    text.push_back(line.message.empty() ? line.source
                                        : "Info(" + line.source + "): " + line.message);
  }
  return text;
}

// Drops five leading characters and the last one unchecked, so the caller must test the prefix
// first. "X = [1,2,3]" has 11 characters, which leaves the 5 of "1,2,3"; "X = []" gives an empty
// vector.
std::vector<double> ParseX(const std::string& line) {
  std::vector<double> x;
  const std::string inner = line.substr(5, line.size() - 6);  // "X = [" ... "]"
  std::stringstream items(inner);
  for (std::string item; std::getline(items, item, ',');)
    x.push_back(std::strtod(item.c_str(), nullptr));
  return x;
}

class SolverCheckTest : public ::testing::TestWithParam<SolverCase> {};

TEST_P(SolverCheckTest, LogsTheSystemTheCallAndTheSolution) {
  const SolverCase& c = GetParam();
  sgltest::LogCapture log;
  // An unsupported mode must return 0 as well; only the log tells it apart.
  EXPECT_EQ(c.precise ? test_SolveMatrix_prec(c.mode) : test_SolveMatrix(c.mode), 0);
  const std::vector<std::string> lines = Messages(log);
  const std::vector<std::string> head = {
      "A=[", "    [3,1,1]", "    [0.5,1,1.5]", "    [0.1,1,0.1]", "  ]", "B_in = [1,1,1]"};
  // Six head lines plus the call and the solution make 8; stopping here keeps lines[6] and
  // lines[7] in range.
  ASSERT_EQ(lines.size(), head.size() + 2) << log.Dump();
  for (size_t k = 0; k < head.size(); ++k) EXPECT_EQ(lines[k], head[k]);
  if (c.call == nullptr) {
    EXPECT_EQ(lines[6], std::string("Info(") +
                            (c.precise ? "test_SolveMatrix_prec" : "test_SolveMatrix") +
                            "): unsupported mode");
    EXPECT_EQ(lines[7], "X = []");
    return;
  }
  EXPECT_EQ(lines[6], c.call);
  ASSERT_EQ(lines[7].rfind("X = [", 0), 0u);
  const std::vector<double> x = ParseX(lines[7]);
  // The matrix goes in row by row and must match the rows in head.
  const std::vector<double> reference =
      sgltest::RunOracle("numeric.py", {{3, 1, 1, 0.5, 1, 1.5, 0.1, 1, 0.1}, {1, 1, 1}}, {"solve"});
  ASSERT_EQ(x.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(x[k], reference[k], 1e-5) << k;
}

// Each function gets its supported modes and the values just outside them.
INSTANTIATE_TEST_SUITE_P(
    Modes, SolverCheckTest,
    ::testing::Values(SolverCase{false, 0, "Sgl::f::SolveMatrixEqu(A_in, X, B_in);"},
                      SolverCase{false, 1, "Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in);"},
                      SolverCase{false, 2, nullptr}, SolverCase{false, -1, nullptr},
                      SolverCase{true, 0, "Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in, 0);"},
                      SolverCase{true, 1, "Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in, 1);"},
                      SolverCase{true, 2, "Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in, 2);"},
                      SolverCase{true, 3, nullptr}, SolverCase{true, -1, nullptr}),
    [](const ::testing::TestParamInfo<SolverCase>& info) {
      const int mode = info.param.mode;
      // Test names can't contain a minus sign, so mode -1 becomes "FloatMinus1" or "PrecMinus1".
      return std::string(info.param.precise ? "Prec" : "Float") + (mode < 0 ? "Minus" : "") +
             std::to_string(mode < 0 ? -mode : mode);
    });

}  // namespace
}  // namespace sgltest
