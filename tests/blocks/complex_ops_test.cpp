// Complex-number operators, maximum and quantizer.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "drive_util.h"

namespace {

using sgltest::Arrivals;
using sgltest::BlocksTest;
using sgltest::DriveLines;
using sgltest::Floats;
using sgltest::Lines;

// The expected result where the squares in a magnitude leave the float range.
const Sgl::Float kInf = std::numeric_limits<Sgl::Float>::infinity();
// Used as an input only. NaN compares unequal to itself, so it could not serve as an expected
// value in the exact comparison.
const Sgl::Float kNaN = std::numeric_limits<Sgl::Float>::quiet_NaN();
// The float nearest to pi. Results are compared with ==, so the constants must be exactly the
// floats that the blocks give.
const Sgl::Float kPi = 3.14159274f;

// One run of one operator: how to build it, what to feed it and the exact sequence of values that
// must arrive.
struct OpCase {
  const char* name;
  // A factory instead of a finished block, so that each block is built inside its own test, after
  // the fixture exists.
  std::function<std::unique_ptr<Sgl::Block>()> make;
  // Input ports held at a fixed value, set before the run; these ports are not listed in inputs.
  std::vector<std::pair<const char*, Sgl::Float>> constants;
  std::vector<std::string> inputs, outputs;  // one-line ports
  // Samples cycle by cycle, one for each port of inputs in turn. Two ports and four values make
  // two cycles.
  std::vector<Sgl::Float> frames;
  // When true, the lines of a cycle are delivered last to first. This matters for blocks whose
  // result depends on arrival order, as the two tie cases of Maximum show.
  bool reversed;
  // The order counts as well as the values, so a block that emits its outputs in another sequence
  // fails even when the numbers are right.
  Arrivals expected;  // (index in outputs, value)
};

class OperatorCases : public BlocksTest, public ::testing::WithParamInterface<OpCase> {};

// Builds the block, fixes its constant inputs, then plays the frames and compares every arrival
// exactly. The log must stay free of errors.
TEST_P(OperatorCases, Computes) {
  const OpCase& c = GetParam();
  std::unique_ptr<Sgl::Block> block = c.make();
  // ASSERT ends the test at once, since a run without the constant would only give misleading
  // values.
  for (const auto& k : c.constants) ASSERT_TRUE(block->SetConstInput(k.first, k.second));
  EXPECT_EQ(DriveLines(*block, c.inputs, c.frames, c.outputs, c.reversed), c.expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// Turns constructor arguments into a factory for OpCase::make. The argument types are deduced and
// passed on as they are, so a count is written 3u to arrive as unsigned.
template <typename T, typename... A>
std::function<std::unique_ptr<Sgl::Block>()> Make(A... a) {
  // The arguments are captured by copy, because the factory is called long after Make has
  // returned. The pointer to T converts to a pointer to Block on return.
  return [=] { return std::make_unique<T>(a...); };
}

const std::vector<std::string> kPairIn{"in.re", "in.im"};
const std::vector<std::string> kPairOut{"out.re", "out.im"};
const std::vector<std::string> kOut{"out"};

// Worked rows: abs_complex is sqrt(9 + 16) = 5, while 2e19 squared is 4e38, above the largest
// float of about 3.4e38. CMPO gives the current sample times the conjugate of the previous one,
// starting from zero: 1 then i gives i, and a constant 2+i gives 4 + 1 = 5 from the second cycle
// on. For a tie in Maximum the first to arrive wins, so 2, 5, 5 gives index 2 in line order and 3
// in reverse. Quantizer gives the first level at the threshold itself and the second for NaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorCases,
    ::testing::Values(OpCase{"abs_real",
                             Make<Sgl::u::ABS>(false),
                             {},
                             {"in"},
                             kOut,
                             Floats({-3, 2}),
                             false,
                             {{0, 3.0f}, {0, 2.0f}}},
                      OpCase{"abs_complex",
                             Make<Sgl::u::ABS>(true),
                             {},
                             kPairIn,
                             kOut,
                             Floats({3, -4}),
                             true,
                             {{0, 5.0f}}},
                      // No scaling: the sum of squares leaves the float range.
                      OpCase{"abs_overflows",
                             Make<Sgl::u::ABS>(true),
                             {},
                             kPairIn,
                             kOut,
                             Floats({2e19, 0}),
                             false,
                             {{0, kInf}}},
                      OpCase{"angle_edges",
                             Make<Sgl::u::Angle>(),
                             {},
                             kPairIn,
                             kOut,
                             Floats({0, 0, -1, 0, 0, -1}),
                             false,
                             {{0, 0.0f}, {0, kPi}, {0, -1.57079637f}}},
                      OpCase{"ccpc_magnitude_first",
                             Make<Sgl::u::CCPC>(),
                             {},
                             kPairIn,
                             {"out.abs", "out.arg"},
                             Floats({0, 2, -1, 0}),
                             true,
                             {{0, 2.0f}, {1, kPi / 2}, {0, 1.0f}, {1, kPi}}},
                      OpCase{"cmpo_differential",
                             Make<Sgl::u::CMPO>(),
                             {},
                             kPairIn,
                             kPairOut,
                             Floats({1, 0, 0, 1}),
                             false,
                             {{0, 0.0f}, {1, 0.0f}, {0, 0.0f}, {1, 1.0f}}},
                      OpCase{"cmpo_constant_signal",
                             Make<Sgl::u::CMPO>(),
                             {},
                             kPairIn,
                             kPairOut,
                             Floats({2, 1, 2, 1, 2, 1}),
                             false,
                             {{0, 0.0f}, {1, 0.0f}, {0, 5.0f}, {1, 0.0f}, {0, 5.0f}, {1, 0.0f}}},
                      OpCase{"pccc_unit_phasor",
                             Make<Sgl::u::PCCC>(),
                             {{"in.abs", 1.0f}},
                             {"in.arg"},
                             kPairOut,
                             Floats({0, 0.5}),
                             false,
                             {{0, 1.0f}, {1, 0.0f}, {0, std::cos(0.5f)}, {1, std::sin(0.5f)}}},
                      OpCase{"pccc_both_inputs",
                             Make<Sgl::u::PCCC>(),
                             {},
                             {"in.re", "in.im"},
                             kPairOut,
                             Floats({2, 0.25}),
                             true,
                             {{0, 2 * std::cos(0.25f)}, {1, 2 * std::sin(0.25f)}}},
                      OpCase{"conjugation",
                             Make<Sgl::u::Conjugation>(),
                             {},
                             kPairIn,
                             kPairOut,
                             Floats({1, 2, -3, -4}),
                             false,
                             {{0, 1.0f}, {1, -2.0f}, {0, -3.0f}, {1, 4.0f}}},
                      OpCase{"conjugation_imag_only",
                             Make<Sgl::u::Conjugation>(),
                             {},
                             {"in.im"},
                             kPairOut,
                             Floats({1, 2}),
                             false,
                             {{1, -1.0f}, {1, -2.0f}}},
                      OpCase{"max_tie_line_order",
                             Make<Sgl::u::Maximum>(3u),
                             {},
                             {"in1", "in2", "in3"},
                             {"max", "ind"},
                             Floats({2, 5, 5}),
                             false,
                             {{0, 5.0f}, {1, 2.0f}}},
                      OpCase{"max_tie_arrival_order",
                             Make<Sgl::u::Maximum>(3u),
                             {},
                             {"in1", "in2", "in3"},
                             {"max", "ind"},
                             Floats({2, 5, 5}),
                             true,
                             {{0, 5.0f}, {1, 3.0f}}},
                      OpCase{"max_all_negative",
                             Make<Sgl::u::Maximum>(3u),
                             {},
                             {"in1", "in2", "in3"},
                             {"out", "ind"},
                             Floats({1, 9, 1, -3, -1, -2}),
                             false,
                             {{0, 9.0f}, {1, 2.0f}, {0, -1.0f}, {1, 2.0f}}},
                      OpCase{"max_one_input",
                             Make<Sgl::u::Maximum>(1u),
                             {},
                             {"in1"},
                             {"max", "ind"},
                             Floats({-4, 7}),
                             false,
                             {{0, -4.0f}, {1, 1.0f}, {0, 7.0f}, {1, 1.0f}}},
                      OpCase{"quantizer",
                             Make<Sgl::u::Quantizer>(0.0f, -1.0f, 1.0f),
                             {},
                             {"in"},
                             kOut,
                             {0.0f, 1e-7f, -5.0f, kNaN},
                             false,
                             {{0, -1.0f}, {0, 1.0f}, {0, -1.0f}, {0, 1.0f}}},
                      OpCase{"quantizer_swapped_levels",
                             Make<Sgl::u::Quantizer>(0.5f, 5.0f, -5.0f),
                             {},
                             {"in"},
                             kOut,
                             Floats({0.5, 0.6}),
                             false,
                             {{0, 5.0f}, {0, -5.0f}}}),
    [](const ::testing::TestParamInfo<OpCase>& info) { return info.param.name; });

// Checks port names, the lines behind them and which inputs refuse a constant, without running a
// clock.
TEST_F(BlocksTest, OperatorLayouts) {
  Sgl::u::ABS abs_real(false);
  EXPECT_EQ(abs_real.GetName(), "ABS");
  EXPECT_EQ(abs_real.Input("in.re").Inputs, Lines({0}));
  // A port that doesn't exist comes back as a null port, not as an exception.
  EXPECT_TRUE(abs_real.Input("in.im").is_null());
  EXPECT_FALSE(abs_real.SetConstInput("in", 1.0f));
  Sgl::u::CCPC ccpc;
  // Polar and Cartesian names are aliases for the same line: "out.arg" and "out.im" are both the
  // second one.
  EXPECT_EQ(ccpc.Output("out.arg").Outputs, ccpc.Output("out.im").Outputs);
  EXPECT_EQ(ccpc.Output("out").Outputs, Lines({0, 1}));
  Sgl::u::PCCC pccc;
  // The same aliasing holds on the input side, which is why the pccc cases can feed the magnitude
  // through "in.re".
  EXPECT_EQ(pccc.Input("in.abs").Inputs, pccc.Input("in.re").Inputs);
  EXPECT_EQ(pccc.Input("in.arg").Inputs, Lines({1}));
  Sgl::u::Maximum max(3);
  EXPECT_EQ(max.GetName(), "Maximum");
  // There is no port that takes in all inputs at once; they are connected one by one as "in1",
  // "in2" and so on.
  EXPECT_TRUE(max.Input("in").is_null());
  // "out" names the value line alone, without the index, so it gives the same line as "max".
  EXPECT_EQ(max.Output("out").Outputs, Lines({0}));
  EXPECT_EQ(max.Output("ind").Outputs, Lines({1}));
  EXPECT_FALSE(max.SetConstInput("in1", 1.0f));
  Sgl::u::Quantizer q(0, -1, 1);
  EXPECT_EQ(q.GetName(), "Quantizer");
  for (const char* name : {"Conjugation", "Angle", "CMPO"}) {
    std::unique_ptr<Sgl::Block> b;
    // A name added to the list needs a line of its own here, or b stays null and is dereferenced
    // below.
    if (std::string(name) == "Conjugation") b = std::make_unique<Sgl::u::Conjugation>();
    if (std::string(name) == "Angle") b = std::make_unique<Sgl::u::Angle>();
    if (std::string(name) == "CMPO") b = std::make_unique<Sgl::u::CMPO>();
    // GetName is compared as a string, so the characters count and not the address of the literal.
    EXPECT_EQ(b->GetName(), name);
    EXPECT_EQ(b->Input("in").Inputs, Lines({0, 1}));
  }
}

}  // namespace
