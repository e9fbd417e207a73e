// IIR filter: against scipy.signal.lfilter on generated stable filters, plus exact responses,
// a[0] normalisation and SetCoefs.
#include <cmath>
#include <complex>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "oracle.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::FromPairs;
using sgltest::Noise;
using sgltest::Part;
using sgltest::PlaybackSource;
using sgltest::RecordingSink;
using sgltest::RunThrough;

// Denominator with the given poles, times `gain` (so a[0] = gain tests the normalisation).
std::vector<std::complex<double>> PolyFromRoots(const std::vector<std::complex<double>>& roots,
                                                double gain) {
  // Multiplies the polynomial by (1 - r z^-1) for one root at a time. Gain 2 and the root 0.5 turn
  // {2} into {2, -1}. Without roots the result is {gain}, the denominator of an order 0 filter.
  std::vector<std::complex<double>> p{gain};
  for (const auto& r : roots) {
    p.push_back(0.0);
    // k must fall, so that p[k - 1] is still the coefficient from before this root.
    for (size_t k = p.size() - 1; k > 0; --k) p[k] -= r * p[k - 1];
  }
  return p;
}

// One generated filter. `order` is the number of poles, so the denominator has order + 1 entries,
// and the numerator may be shorter or longer than that.
struct IirCase {
  const char* name;
  bool complex_input;
  bool complex_coefs;
  int order;
  size_t numerator;  // entries of b (0: the all-pole constructor)
  double a0;         // leading denominator coefficient before normalisation
  bool reversed;
};

class IirReference : public BlocksTest, public ::testing::WithParamInterface<IirCase> {};

// Builds a denominator from chosen poles rather than from noise, because random coefficients could
// give an unstable filter whose output grows without limit and cannot be compared.
TEST_P(IirReference, MatchesLfilter) {
  const IirCase& c = GetParam();
  // Poles inside the unit circle; real filters get conjugate pairs.
  std::vector<std::complex<double>> poles;
  // A real filter takes two poles per step, p and its conjugate. For order 3 the first step gives
  // a pair and the second a single pole, reduced to its real part. The radius 0.55 + 0.1 k exceeds
  // 1 from k = 5 on, so a complex filter of order 6 or more would become unstable.
  for (int k = 0; static_cast<int>(poles.size()) < c.order; ++k) {
    const std::complex<double> p = std::polar(0.55 + 0.1 * k, 0.4 + 0.7 * k);
    poles.push_back(p);
    if (!c.complex_coefs && static_cast<int>(poles.size()) < c.order) poles.push_back(std::conj(p));
    if (!c.complex_coefs && static_cast<int>(poles.size()) == c.order && c.order % 2 == 1)
      poles.back() = std::complex<double>(poles.back().real(), 0.0);
  }
  const std::vector<std::complex<double>> a_exact = PolyFromRoots(poles, c.a0);
  // Enough for complex numerators, which take two values per entry; real ones use the first half.
  const std::vector<Sgl::Float> b_noise = Noise(2 * c.numerator, 5);

  const size_t samples = 160;
  const unsigned in_lines = c.complex_input ? 2 : 1;
  const std::vector<Sgl::Float> x = Noise(samples * in_lines, 3);
  std::vector<double> a_re, a_im, b_re, b_im;
  std::vector<Sgl::Float> y;
  if (c.complex_coefs) {
    Sgl::Complex_vector a, b;
    // The coefficients are rounded to Float here, and the oracle's lists are filled from the
    // rounded values. Both sides thus run the same filter, and the comparison does not include the
    // rounding of the coefficients.
    for (const auto& v : a_exact) a.emplace_back(v.real(), v.imag());
    for (size_t k = 0; k < c.numerator; ++k) b.emplace_back(b_noise[2 * k], b_noise[2 * k + 1]);
    for (const auto& v : a) a_re.push_back(v.re), a_im.push_back(v.im);
    for (const auto& v : b) b_re.push_back(v.re), b_im.push_back(v.im);
    // The all-pole constructor implies a numerator of 1, which the oracle has to be given
    // explicitly.
    if (b.empty()) b_re = {1.0}, b_im = {0.0};
    if (c.numerator == 0) {
      Sgl::u::IIR iir(c.complex_input, a);
      y = RunThrough(iir, in_lines, x, c.reversed);
    } else {
      Sgl::u::IIR iir(c.complex_input, a, b);
      y = RunThrough(iir, in_lines, x, c.reversed);
    }
  } else {
    Sgl::Float_vector a, b;
    // Conjugate poles cancel the imaginary parts up to rounding, so dropping them loses nothing of
    // the filter.
    for (const auto& v : a_exact) a.push_back(static_cast<Sgl::Float>(v.real()));
    for (size_t k = 0; k < c.numerator; ++k) b.push_back(b_noise[k]);
    for (Sgl::Float v : a) a_re.push_back(v), a_im.push_back(0.0);
    for (Sgl::Float v : b) b_re.push_back(v), b_im.push_back(0.0);
    if (b.empty()) b_re = {1.0}, b_im = {0.0};
    if (c.numerator == 0) {
      Sgl::u::IIR iir(c.complex_input, a);
      y = RunThrough(iir, in_lines, x, c.reversed);
    } else {
      Sgl::u::IIR iir(c.complex_input, a, b);
      y = RunThrough(iir, in_lines, x, c.reversed);
    }
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  // Numerator before denominator, the reverse of the block's constructor. The denominator goes in
  // with its leading a0, so the oracle is asked for the same normalisation as the block.
  const std::vector<double> ref = sgltest::RunOracle(
      "lfilter.py",
      {Part(x, c.complex_input, 0), Part(x, c.complex_input, 1), b_re, b_im, a_re, a_im});
  const std::vector<double> expected = FromPairs(ref, c.complex_input || c.complex_coefs);
  // Each output is fed back into later ones and carries its float rounding along, so exact
  // equality is not expected here.
  EXPECT_TRUE(sgltest::ArraysNear(expected, y, 1e-4)) << c.name;
}

// "real_numerator_longer" has four numerator entries against two in the denominator, so the
// numerator decides how much history is needed. The order 0 rows reduce the filter to the gain
// b[0] / a[0].
INSTANTIATE_TEST_SUITE_P(
    Configurations, IirReference,
    ::testing::Values(IirCase{"real_order4", false, false, 4, 5, 1.0, false},
                      IirCase{"real_order3_a0_2_5", false, false, 3, 2, 2.5, false},
                      IirCase{"real_all_pole_order2", false, false, 2, 0, 1.0, false},
                      IirCase{"real_numerator_longer", false, false, 1, 4, 1.0, false},
                      IirCase{"cplx_in_real_h_reversed", true, false, 4, 3, 0.5, true},
                      IirCase{"real_in_cplx_h", false, true, 3, 3, 1.5, false},
                      IirCase{"cplx_in_cplx_h", true, true, 2, 2, 1.0, false},
                      IirCase{"cplx_all_pole_reversed", true, true, 3, 0, 2.0, true},
                      IirCase{"real_order0", false, false, 0, 1, 4.0, false},
                      IirCase{"cplx_in_real_order0", true, false, 0, 1, 2.0, true},
                      IirCase{"real_in_cplx_order0", false, true, 0, 1, 2.0, false},
                      IirCase{"cplx_in_cplx_order0", true, true, 0, 1, 0.5, false}),
    [](const ::testing::TestParamInfo<IirCase>& info) { return info.param.name; });

// A filter with a response that can be worked out by hand. The run is as long as `response`, which
// therefore must not be empty.
struct ExactCase {
  const char* name;
  std::vector<Sgl::Float> a, b;  // b empty: the all-pole constructor
  std::vector<Sgl::Float> response;
};

class IirImpulse : public BlocksTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(IirImpulse, Response) {
  const ExactCase& c = GetParam();
  Sgl::Float_vector a = c.a, b = c.b;
  std::vector<Sgl::Float> x(c.response.size(), 0.0f);
  x[0] = 1.0f;
  // "both_empty" also takes this branch, so it checks the all-pole constructor with an empty
  // denominator, which passes the input through.
  if (b.empty()) {
    Sgl::u::IIR iir(a);
    EXPECT_EQ(RunThrough(iir, 1, x), c.response);
  } else {
    Sgl::u::IIR iir(a, b);
    EXPECT_EQ(RunThrough(iir, 1, x), c.response);
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// Dividing {2, -1} and {2} by a[0] = 2 gives the filter of "all_pole", hence the same response. A
// leading zero is taken as 1: {0, 0.5} acts as {1, 0.5} and gives 1, -0.5, 0.25, with no error
// logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, IirImpulse,
    ::testing::Values(
        ExactCase{"all_pole", Floats({1, -0.5}), {}, Floats({1, 0.5, 0.25, 0.125})},
        ExactCase{"normalised_by_a0", Floats({2, -1}), Floats({2}), Floats({1, 0.5, 0.25, 0.125})},
        ExactCase{"leading_zero_becomes_one", Floats({0, 0.5}), {}, Floats({1, -0.5, 0.25})},
        ExactCase{"numerator_only", Floats({1}), Floats({1, 2, 3}), Floats({1, 2, 3, 0})},
        ExactCase{"order_zero_gain", Floats({2}), Floats({3}), Floats({1.5, 0, 0})},
        ExactCase{"both_empty", Floats({}), Floats({}), Floats({1, 0})}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

// Complex coefficients make the output complex even if their imaginary parts are zero: each real
// input sample gives a pair, here with imaginary part 0.
TEST_F(BlocksTest, IirComplexAllPoleOnRealImpulse) {
  Sgl::Complex_vector a{Sgl::Complex(1.0f, 0.0f), Sgl::Complex(-0.5f, 0.0f)};
  Sgl::u::IIR iir(a);
  EXPECT_EQ(RunThrough(iir, 1, Floats({1, 0, 0})), Floats({1, 0, 0.5, 0, 0.25, 0}));
}

// SetCoefs keeps the state: after one sample of 1/(1 - 0.5 z^-1) the partial sum holds 0.5,
// which the new (pass-through) coefficients still emit.
TEST_F(BlocksTest, IirSetCoefsKeepsStateAndRefusesHigherOrder) {
  // The empty numerator acts as 1. Two denominator entries make this a filter of order 1, the
  // limit for the later SetCoefs calls.
  Sgl::Float_vector a{1, -0.5f}, b{};
  Sgl::u::IIR iir(a, b);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, 1, Floats({1, 0, 0}));
  RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out") >> iir.Input("in"));
  ASSERT_TRUE(iir.Output("out") >> sink.Input("in"));
  // Stops after the impulse, so that the coefficients change in mid-stream; the later run goes on
  // with the two remaining zeros of the same source.
  Sgl::Clock::Execute(master, 1);

  // The length alone counts: {1, 0, 0} is refused although its extra coefficients are zero.
  Sgl::Float_vector too_long_a{1, 0, 0}, one{1};
  EXPECT_FALSE(iir.SetCoefs(too_long_a, one));
  EXPECT_TRUE(log_.HasError("Sgl::u::IIR::SetCoefs<Sgl::Float_vector>",
                            "Too many coefficients for current filter order"));
  // The complex overload is a separate instance that logs under its own name, so it is checked on
  // its own.
  Sgl::Complex_vector complex_long(3, Sgl::Complex(1.0f, 0.0f)), complex_one(1);
  EXPECT_FALSE(iir.SetCoefs(complex_long, complex_one));
  EXPECT_TRUE(log_.HasError("Sgl::u::IIR::SetCoefs<Sgl::Complex_vector>",
                            "Too many coefficients for current filter order"));

  EXPECT_TRUE(iir.SetCoefs(one, one));
  Sgl::Clock::Execute(master, 2);
  // A cleared state would give 0 as the second value, and the old coefficients would give 0.25 as
  // the third. The 0.5 also shows that the two refused calls left the state alone.
  EXPECT_EQ(sink.All(), Floats({1, 0.5, 0}));
}

// The output width follows the coefficient type, not the order or the values: a single complex
// coefficient with imaginary part 0 already gives two output lines, while the input stays on one.
TEST_F(BlocksTest, IirPortsAndNames) {
  Sgl::Float_vector a{1, 0.5f};
  Sgl::Complex_vector ac{Sgl::Complex(1.0f, 0.0f)};
  Sgl::u::IIR real(a);
  Sgl::u::IIR cplx_in(true, a);
  Sgl::u::IIR cplx_h(ac);
  EXPECT_EQ(real.GetName(), "IIR");
  EXPECT_EQ(real.GetNoOfOutputs(), 1u);
  EXPECT_EQ(cplx_in.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(cplx_h.GetNoOfInputs(), 1u);
  EXPECT_EQ(cplx_h.Output("out").Outputs, std::vector<unsigned>({0, 1}));
  EXPECT_FALSE(real.SetConstInput("in", 1.0f));
}

}  // namespace
