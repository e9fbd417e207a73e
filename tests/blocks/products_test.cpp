// Multiplication, real multiplication and power.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "drive_util.h"

namespace {

using sgltest::BlocksTest;
using sgltest::Drive;
using sgltest::Floats;

// ---------------------------------------------------------------------------------------------
// Multiplication and real multiplication

struct ProductCase {
  const char* name;
  // A factory rather than a block, so construction happens inside the test and anything the
  // constructor logs lands in that test's log.
  std::function<std::unique_ptr<Sgl::Block>()> make;
  std::vector<std::pair<const char*, Sgl::Complex>> constants;  // two lines when im != 0
  std::vector<std::string> inputs;                              // one-line ports, source order
  std::vector<Sgl::Float> frames;
  // Passed on to Drive to change the order in which the inputs are fed. The expected product does
  // not depend on it.
  bool reversed;
  std::vector<Sgl::Float> expected;
};

class ProductCases : public BlocksTest, public ::testing::WithParamInterface<ProductCase> {};

TEST_P(ProductCases, Multiplies) {
  const ProductCase& c = GetParam();
  std::unique_ptr<Sgl::Block> block = c.make();
  for (const auto& k : c.constants) {
    // The imaginary part selects the overload: nonzero sets a two-line port, zero sets a one-line
    // port with the real part alone. A complex constant whose imaginary part is 0 therefore cannot
    // be expressed in this table.
    if (k.second.im != 0.0f)
      ASSERT_TRUE(block->SetConstInput(k.first, k.second));
    else
      ASSERT_TRUE(block->SetConstInput(k.first, k.second.re));
  }
  // The constants have to be in place before this runs, because c.inputs names only the ports that
  // are fed and the block would wait for the others.
  EXPECT_EQ(Drive(*block, c.inputs, c.frames, "out", c.reversed), c.expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// r is the number of real inputs and c the number of complex ones; the real inputs take the lower
// line numbers.
std::unique_ptr<Sgl::Block> Mul(unsigned r, unsigned c) {
  return std::make_unique<Sgl::u::Multiplication>(r, c);
}
std::unique_ptr<Sgl::Block> RealMul(unsigned r) {
  return std::make_unique<Sgl::u::RealMultiplication>(r);
}

// Complex results follow the usual rule: (1 + 2i)(3 + 4i) = -5 + 10i. In constant_rotation the
// second frame is i·i = -1, and the constant i turns that into -i, written as (0, -1). In
// real_three_restarts_at_one the frames give 2·3·4 = 24 and 1·1·5 = 5; an accumulator not reset to
// 1 after output would give 120 for the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductCases,
    ::testing::Values(
        ProductCase{"two_real",
                    [] { return Mul(2, 0); },
                    {},
                    {"in1", "in2"},
                    Floats({3, 4, -2, 0.5}),
                    false,
                    Floats({12, -1})},
        ProductCase{"two_real_reversed",
                    [] { return Mul(2, 0); },
                    {},
                    {"in1", "in2"},
                    Floats({3, 4, -2, 0.5}),
                    true,
                    Floats({12, -1})},
        ProductCase{"real_times_complex",
                    [] { return Mul(1, 1); },
                    {},
                    {"in1", "in2.re", "in2.im"},
                    Floats({2, 3, -5}),
                    false,
                    Floats({6, -10})},
        ProductCase{"complex_times_complex",
                    [] { return Mul(0, 2); },
                    {},
                    {"in1.re", "in1.im", "cplx_in2.re", "cplx_in2.im"},
                    Floats({1, 2, 3, 4}),
                    true,
                    Floats({1 * 3 - 2 * 4, 1 * 4 + 2 * 3})},
        // Constant (0, 1) on "in3" rotates the product of in1 and in2 by 90 degrees every cycle.
        ProductCase{"constant_rotation",
                    [] { return Mul(0, 3); },
                    {{"in3", Sgl::Complex(0, 1)}},
                    {"in1.re", "in1.im", "in2.re", "in2.im"},
                    Floats({1, 0, 2, 0, 0, 1, 0, 1}),
                    false,
                    Floats({0, 2, 0, -1})},
        ProductCase{"real_constant_every_cycle",
                    [] { return RealMul(2); },
                    {{"in2", 3.0f}},
                    {"real_in1"},
                    Floats({1, 2, -4}),
                    false,
                    Floats({3, 6, -12})},
        ProductCase{"real_three_restarts_at_one",
                    [] { return RealMul(3); },
                    {},
                    {"in1", "in2", "in3"},
                    Floats({2, 3, 4, 1, 1, 5}),
                    false,
                    Floats({24, 5})},
        ProductCase{"real_constant_product",
                    [] { return RealMul(3); },
                    {{"in1", 2.0f}, {"in3", -0.5f}},
                    {"in2"},
                    Floats({4, 8}),
                    false,
                    Floats({-4, -8})}),
    [](const ::testing::TestParamInfo<ProductCase>& info) { return info.param.name; });

TEST_F(BlocksTest, ProductLayouts) {
  Sgl::u::Multiplication mixed(1, 1);
  EXPECT_EQ(mixed.GetName(), "Multiplication");
  EXPECT_EQ(mixed.Input("in1").Inputs, sgltest::Lines({0}));
  EXPECT_EQ(mixed.Input("real_in1").Inputs, sgltest::Lines({0}));
  EXPECT_EQ(mixed.Input("in2").Inputs, sgltest::Lines({1, 2}));
  EXPECT_EQ(mixed.Input("cplx_in1").Inputs, sgltest::Lines({1, 2}));
  EXPECT_EQ(mixed.Input("cplx_in1.im").Inputs, sgltest::Lines({2}));
  EXPECT_EQ(mixed.Output("out").Outputs, sgltest::Lines({0, 1}));
  EXPECT_EQ(mixed.Output("out.im").Outputs, sgltest::Lines({1}));
  // Without complex inputs the output shrinks to one line. "out.re" still works as a second name
  // for it, but "out.im" resolves to a null port.
  Sgl::u::Multiplication real(2, 0);
  EXPECT_EQ(real.Output("out").Outputs, sgltest::Lines({0}));
  EXPECT_EQ(real.Output("out.re").Outputs, sgltest::Lines({0}));
  EXPECT_TRUE(real.Output("out.im").is_null());

  Sgl::u::RealMultiplication rm(2);
  EXPECT_EQ(rm.GetName(), "Real multiplication");
  EXPECT_EQ(rm.Input("real_in2").Inputs, sgltest::Lines({1}));
  // Unlike Multiplication with real inputs, this block offers no "out.re" name.
  EXPECT_TRUE(rm.Output("out.re").is_null());
}

// A block without lines has nothing to wait for and never emits; constants are refused.
TEST_F(BlocksTest, ProductsWithoutInputsNeverEmit) {
  Sgl::u::Multiplication mul(0, 0);
  Sgl::u::RealMultiplication rm(0);
  EXPECT_EQ(mul.GetNoOfInputs(), 0u);
  EXPECT_FALSE(mul.SetConstInput("in1", 1.0f));
  EXPECT_FALSE(rm.SetConstInput("in1", 1.0f));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The source is connected to nothing; it only gives the master clock something to run for two
  // cycles.
  sgltest::FrameSource source(master, 1, Floats({1, 2}));
  sgltest::RecordingSink sink(1);
  ASSERT_TRUE(mul.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, 2);
  // An empty product would be 1 in arithmetic, but with no input to complete a set the block must
  // not send even that.
  EXPECT_TRUE(sink.arrivals().empty());
}

// ---------------------------------------------------------------------------------------------
// Power

struct PowerCase {
  const char* name;
  // Construction is deferred to the test body, because the errors some cases expect are logged by
  // the constructor itself.
  std::function<std::unique_ptr<Sgl::u::Power>()> make;
  bool complex;
  std::vector<Sgl::Float> x, y;
  const char* error_source;  // null: no error
  const char* error;
};

class PowerCases : public BlocksTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(PowerCases, Raises) {
  const PowerCase& c = GetParam();
  std::unique_ptr<Sgl::u::Power> power = c.make();
  if (c.error_source != nullptr) {
    EXPECT_TRUE(log_.HasError(c.error_source, c.error)) << log_.Dump();
    // Exactly one error is allowed, so a constructor that reported the same problem twice would
    // fail. The refused block is still driven below, and its fallback exponent is checked through
    // y.
    EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  } else {
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  }
  // Drive is given one-line port names, so a complex input is listed as its two parts.
  const std::vector<std::string> in =
      c.complex ? std::vector<std::string>{"in.re", "in.im"} : std::vector<std::string>{"in"};
  const std::vector<Sgl::Float> y = Drive(*power, in, c.x);
  ASSERT_EQ(y.size(), c.y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    // NaN never compares equal to itself, so an expected NaN needs its own test; EXPECT_EQ would
    // fail even on the correct result.
    if (std::isnan(c.y[i]))
      EXPECT_TRUE(std::isnan(y[i])) << i;
    else
      EXPECT_EQ(y[i], c.y[i]) << i;
  }
}

const Sgl::Float kInf = std::numeric_limits<Sgl::Float>::infinity();
const Sgl::Float kNaN = std::numeric_limits<Sgl::Float>::quiet_NaN();
// The source texts name the constructor overload, so they also show whether the integer or the
// floating-point one was chosen.
const char* kNegErrSrc = "Sgl::u::Power::Power(true,int)";
const char* kNegErr = "negative power factor not allowed";
const char* kRealErrSrc = "Sgl::u::Power::Power(true,Sgl::Float)";
const char* kRealErr = "real power factor for complex input is not allowed";

// The argument types are kept, and they decide which constructor runs: P(2) reaches the integer
// version and P(2.0f) the floating-point one. The lambda captures by value because it is called
// long after P has returned.
template <typename... A>
std::function<std::unique_ptr<Sgl::u::Power>()> P(A... a) {
  return [=] { return std::make_unique<Sgl::u::Power>(a...); };
}

// Valid complex cases follow directly: (1 + i)² = 2i and i³ = -i. A refused negative exponent acts
// as 0, so each input pair gives (1, 0). A refused real exponent is cut to an integer: 2.9 becomes
// 2 and (1 + 2i)² = -3 + 4i, while -0.5 becomes 0. For real input, 0 to the power -1 gives
// infinity and the square root of -1 gives NaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerCases,
    ::testing::Values(
        PowerCase{"square", P(2), false, Floats({3, -1.5}), Floats({9, 2.25}), nullptr, nullptr},
        PowerCase{"cube", P(3), false, Floats({3, -2}), Floats({27, -8}), nullptr, nullptr},
        PowerCase{"zero_gives_one", P(0), false, Floats({0, -7}), Floats({1, 1}), nullptr, nullptr},
        PowerCase{"one_passes", P(false, 1), false, Floats({-7.25}), Floats({-7.25}), nullptr,
                  nullptr},
        PowerCase{"minus_one", P(-1), false, Floats({4, 0}), Floats({0.25, kInf}), nullptr,
                  nullptr},
        PowerCase{"real_half", P(0.5f), false, Floats({9, -1}), {3.0f, kNaN}, nullptr, nullptr},
        PowerCase{"real_two_through_pow", P(false, 2.0f), false, Floats({1.5}), Floats({2.25}),
                  nullptr, nullptr},
        PowerCase{"cplx_square", P(true, 2), true, Floats({1, 1}), Floats({0, 2}), nullptr,
                  nullptr},
        PowerCase{"cplx_cube", P(true, 3), true, Floats({0, 1}), Floats({0, -1}), nullptr, nullptr},
        PowerCase{"cplx_zero", P(true, 0), true, Floats({5, 5}), Floats({1, 0}), nullptr, nullptr},
        PowerCase{"cplx_negative", P(true, -3), true, Floats({2, 1, 3, 3}), Floats({1, 0, 1, 0}),
                  kNegErrSrc, kNegErr},
        PowerCase{"cplx_real_two", P(true, 2.0f), true, Floats({1, 1}), Floats({0, 2}), kRealErrSrc,
                  kRealErr},
        PowerCase{"cplx_real_truncated", P(true, 2.9f), true, Floats({1, 2}), Floats({-3, 4}),
                  kRealErrSrc, kRealErr},
        PowerCase{"cplx_real_negative", P(true, -0.5f), true, Floats({3, 4}), Floats({1, 0}),
                  kRealErrSrc, kRealErr},
        // Not convertible to int: taken as no exponent instead of an undefined conversion.
        PowerCase{"cplx_real_nan", P(true, kNaN), true, Floats({3, 4}), Floats({1, 0}), kRealErrSrc,
                  kRealErr}),
    [](const ::testing::TestParamInfo<PowerCase>& info) { return info.param.name; });

TEST_F(BlocksTest, PowerLayoutAndPairWait) {
  Sgl::u::Power real(3);
  EXPECT_EQ(real.GetName(), "Power");
  // A real block accepts the ".re" names as well, so code written for complex ports can address
  // its single line.
  EXPECT_EQ(real.Input("in.re").Inputs, sgltest::Lines({0}));
  EXPECT_EQ(real.Output("out.re").Outputs, sgltest::Lines({0}));
  EXPECT_FALSE(real.SetConstInput("in", 2.0f));
  Sgl::u::Power cplx(true, 2);
  EXPECT_EQ(cplx.Input("in").Inputs, sgltest::Lines({0, 1}));
  EXPECT_EQ(cplx.Output("out.im").Outputs, sgltest::Lines({1}));

  // The real part alone emits nothing; the pair goes out when the imaginary part arrives.
  sgltest::RecordingSink sink(2);
  ASSERT_TRUE(cplx.Output("out") >> sink.Input("in"));
  // The input routine is called directly, without a source or clock, so the state between the two
  // halves of a pair can be observed.
  cplx.Execute_ptr(&cplx, 0, 3.0f, nullptr);
  EXPECT_TRUE(sink.arrivals().empty());
  cplx.Execute_ptr(&cplx, 1, 1.0f, nullptr);
  // (3 + i)² = (9 - 1) + 2·3·1·i = 8 + 6i. This also shows that the real part was stored until its
  // partner came.
  EXPECT_EQ(sink.All(), Floats({8, 6}));
}

}  // namespace
