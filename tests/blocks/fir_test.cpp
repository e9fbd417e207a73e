// FIR filter: against scipy.signal.lfilter on generated data, plus exact impulse responses,
// coefficient selection, shaping mode and the refused configurations.
#include <cmath>
#include <numeric>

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

// One configuration of the comparison with lfilter. `taps` counts the coefficients before
// selection: the filter uses entries n0, n0 + M, n0 + 2M, ... of them, and L > 1 spreads the
// chosen ones L samples apart. The same n0, M and L go to the block and to the oracle, so a row
// needs no expected values of its own.
struct FirCase {
  const char* name;
  bool complex_input;
  bool complex_coefs;
  size_t taps;
  int n0, M, L;
  bool reversed;  // imaginary line of each input pair arrives first
};

class FirReference : public BlocksTest, public ::testing::WithParamInterface<FirCase> {};

// The block and the oracle get the same noise and the same full coefficient list; selection by n0
// and M and spreading by L happen separately on each side, so an error in the block's selection
// shows up as a difference in the output.
TEST_P(FirReference, MatchesLfilter) {
  const FirCase& c = GetParam();
  // More instants than the longest filter in the table has taps (64), so each row also compares
  // outputs computed with a completely filled delay line, not just the start-up.
  const size_t samples = 150;
  const unsigned in_lines = c.complex_input ? 2 : 1;
  const std::vector<Sgl::Float> x = Noise(samples * in_lines, 7);
  // Complex coefficients lie flat as re, im, re, im, ..., hence twice the count; ToComplex and
  // Part below rely on this layout.
  const std::vector<Sgl::Float> h_flat = Noise(c.taps * (c.complex_coefs ? 2 : 1), 11);

  std::vector<Sgl::Float> y;
  // The vector type picks the constructor, so each kind of coefficient needs its own block, and
  // the run has to happen inside the branch while that block is alive.
  if (c.complex_coefs) {
    const Sgl::Complex_vector h = sgltest::ToComplex(h_flat);
    Sgl::u::FIR fir(c.complex_input, h, c.n0, c.M, c.L);
    y = RunThrough(fir, in_lines, x, c.reversed);
  } else {
    Sgl::u::FIR fir(c.complex_input, h_flat, c.n0, c.M, c.L);
    y = RunThrough(fir, in_lines, x, c.reversed);
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  // The order is input re, input im, numerator re, numerator im, denominator re, denominator im.
  // The two empty lists stand for the denominator, which an FIR filter lacks; the IIR test fills
  // the same places.
  const std::vector<double> ref =
      sgltest::RunOracle("lfilter.py",
                         {Part(x, c.complex_input, 0),
                          Part(x, c.complex_input, 1),
                          Part(h_flat, c.complex_coefs, 0),
                          Part(h_flat, c.complex_coefs, 1),
                          {},
                          {}},
                         {std::to_string(c.n0), std::to_string(c.M), std::to_string(c.L)});
  // The output has an imaginary line as soon as either the input or the coefficients are complex,
  // so the reference is flattened to pairs in just those cases.
  const std::vector<double> expected = FromPairs(ref, c.complex_input || c.complex_coefs);
  // The sum of |h| bounds how much the filter can amplify its input, so the allowed rounding error
  // grows with it. A sum of 10 gives 2e-5 + 1e-6 = 2.1e-5; the constant term keeps the limit above
  // zero for tiny coefficients.
  double scale = 0;
  for (Sgl::Float v : h_flat) scale += std::fabs(v);
  EXPECT_TRUE(sgltest::ArraysNear(expected, y, 2e-6 * scale + 1e-6)) << c.name;
}

// With 15 taps, n0 = 1 and M = 2 the filter keeps entries 1, 3, ..., 13, seven in number. The
// shaping rows are real throughout and keep at least two taps after selection, because the block
// refuses the other kinds of shaping (see FirUnsupportedShaping). Row names become test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Configurations, FirReference,
    ::testing::Values(FirCase{"real_64taps", false, false, 64, 0, 1, 1, false},
                      FirCase{"real_2taps", false, false, 2, 0, 1, 1, false},
                      FirCase{"real_1tap", false, false, 1, 0, 1, 1, false},
                      FirCase{"real_in_cplx_h", false, true, 17, 0, 1, 1, false},
                      FirCase{"real_in_cplx_1tap", false, true, 1, 0, 1, 1, false},
                      FirCase{"cplx_in_real_h_reversed", true, false, 9, 0, 1, 1, true},
                      FirCase{"cplx_in_real_1tap", true, false, 1, 0, 1, 1, false},
                      FirCase{"cplx_in_cplx_h", true, true, 12, 0, 1, 1, false},
                      FirCase{"cplx_in_cplx_h_reversed_1tap", true, true, 1, 0, 1, 1, true},
                      FirCase{"polyphase_n0_1_M_2", false, false, 15, 1, 2, 1, false},
                      FirCase{"polyphase_cplx_n0_2_M_3", true, true, 20, 2, 3, 1, false},
                      FirCase{"shaping_L_3", false, false, 5, 0, 1, 3, false},
                      FirCase{"shaping_selected_L_2", false, false, 11, 1, 2, 2, false}),
    [](const ::testing::TestParamInfo<FirCase>& info) { return info.param.name; });

// One exact response with the message it should cause. When `input` is empty, the length of
// `response` also sets the length of the run, so such a row needs at least one response value.
struct ImpulseCase {
  const char* name;
  std::vector<Sgl::Float> h;
  int n0, M, L;
  std::vector<Sgl::Float> response;  // output for the input 1, 0, 0, ... (or `input`)
  const char* error;                 // expected error message part, or ""
  std::vector<Sgl::Float> input = {};
};

class FirImpulse : public BlocksTest, public ::testing::WithParamInterface<ImpulseCase> {};

// A refused parameter is reported but still leaves a working filter, so the response is compared
// in every row, with or without an expected message.
TEST_P(FirImpulse, ResponseAndMessages) {
  const ImpulseCase& c = GetParam();
  Sgl::u::FIR fir(c.h, c.n0, c.M, c.L);
  std::vector<Sgl::Float> x = c.input;
  if (x.empty()) {
    x.assign(c.response.size(), 0.0f);
    x[0] = 1.0f;
  }
  // Exact comparison is possible because the table uses small integers and binary fractions such
  // as 0.5 and 2.5, whose products and sums have no rounding error in float.
  EXPECT_EQ(RunThrough(fir, 1, x), c.response);
  if (*c.error == '\0')
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  else
    EXPECT_TRUE(log_.HasError("Sgl::u::FIR::Init", c.error)) << log_.Dump();
}

// Five different values, so that the response shows which entries were selected: n0 = 1, M = 2
// gives 2, 4 and n0 = 2, M = 2 gives 3, 5.
const std::vector<Sgl::Float> kFive = Floats({1, 2, 3, 4, 5});

// Trailing zeros in a response check that the filter falls silent after its last tap. With L = 3
// the taps 0.5 and -2 come out as 0.5, 0, 0, -2, 0, 0. An n0 equal to the vector length is the
// first start index with nothing left to select.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirImpulse,
    ::testing::Values(
        ImpulseCase{"three_taps", Floats({1, 2, 3}), 0, 1, 1, Floats({1, 2, 3, 0}), ""},
        ImpulseCase{"difference_of_ramp", Floats({1, -1}), 0, 1, 1, Floats({1, 1, 1, 1}), "",
                    Floats({1, 2, 3, 4})},
        ImpulseCase{"single_tap", Floats({2.5}), 0, 1, 1, Floats({2.5, 0, 0}), ""},
        ImpulseCase{"select_n0_1_M_2", kFive, 1, 2, 1, Floats({2, 4, 0}), ""},
        ImpulseCase{"select_n0_2_M_2", kFive, 2, 2, 1, Floats({3, 5, 0}), ""},
        ImpulseCase{"select_n0_0_M_2", kFive, 0, 2, 1, Floats({1, 3, 5, 0}), ""},
        ImpulseCase{"negative_n0_taken_as_0", Floats({1, 2}), -3, 1, 1, Floats({1, 2, 0}),
                    "n0 (=-3) must be in range <0, N_in-1>"},
        ImpulseCase{"M_0_taken_as_1", Floats({1, 2}), 0, 0, 1, Floats({1, 2, 0}),
                    "M (=0) must be in range > 0"},
        ImpulseCase{"L_0_taken_as_1", Floats({1, 2}), 0, 1, 0, Floats({1, 2, 0}), "L must be >= 1"},
        ImpulseCase{"shaping_two_taps_L_3", Floats({0.5, -2}), 0, 1, 3,
                    Floats({0.5, 0, 0, -2, 0, 0}), ""},
        // No coefficient at or after n0: zeros, never a read past the vector.
        ImpulseCase{"n0_at_end", Floats({1, 2, 3}), 3, 1, 1, Floats({0, 0, 0}),
                    "no coefficients left"},
        ImpulseCase{"n0_far_past_end_M_2", Floats({1, 2, 3}), 10, 2, 1, Floats({0, 0}),
                    "no coefficients left"},
        ImpulseCase{"empty_vector", Floats({}), 0, 1, 1, Floats({0, 0}), "no coefficients left"}),
    [](const ::testing::TestParamInfo<ImpulseCase>& info) { return info.param.name; });

// Two input pairs must still give two output pairs: a complex input keeps both output lines busy
// even when there is nothing to multiply with.
TEST_F(BlocksTest, FirWithoutCoefficientsEmitsZeroPairsForComplexInput) {
  Sgl::u::FIR fir(true, Sgl::Complex_vector{}, 0, 1, 1);
  EXPECT_TRUE(log_.HasError("Sgl::u::FIR::Init", "no coefficients left"));
  EXPECT_EQ(RunThrough(fir, 2, Floats({1, 2, 3, 4})), Floats({0, 0, 0, 0}));
}

// Each row breaks one condition of the shaping mode while keeping the others: at least two taps,
// real input, real coefficients. The tests construct the filter with L = 2.
struct UnsupportedShaping {
  const char* name;
  bool complex_input;
  bool complex_coefs;
  size_t taps;
};

class FirUnsupportedShaping : public BlocksTest,
                              public ::testing::WithParamInterface<UnsupportedShaping> {};

// The block keeps the default input routine: every sample is reported, nothing is emitted.
TEST_P(FirUnsupportedShaping, KeepsDefaultRoutine) {
  const UnsupportedShaping& c = GetParam();
  const unsigned in_lines = c.complex_input ? 2 : 1;
  std::vector<Sgl::Float> y;
  if (c.complex_coefs) {
    Sgl::u::FIR fir(c.complex_input, Sgl::Complex_vector(c.taps, Sgl::Complex(1.0f, 0.0f)), 0, 1,
                    2);
    y = RunThrough(fir, in_lines, std::vector<Sgl::Float>(3 * in_lines, 1.0f));
  } else {
    Sgl::u::FIR fir(c.complex_input, Sgl::Float_vector(c.taps, 1.0f), 0, 1, 2);
    y = RunThrough(fir, in_lines, std::vector<Sgl::Float>(3 * in_lines, 1.0f));
  }
  // The first message comes from the constructor, the second from the run. The empty output tells
  // this case from a filter without coefficients, which emits zeros.
  EXPECT_TRUE(log_.HasError("Sgl::u::FIR:Init", "unsupported shaping filter mode")) << log_.Dump();
  EXPECT_TRUE(log_.HasError("Sgl::Block::Execute", "WARNING: Block uses DummyExecute"));
  EXPECT_TRUE(y.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, FirUnsupportedShaping,
                         ::testing::Values(UnsupportedShaping{"one_tap", false, false, 1},
                                           UnsupportedShaping{"complex_input", true, false, 3},
                                           UnsupportedShaping{"complex_coefs", false, true, 3}),
                         [](const ::testing::TestParamInfo<UnsupportedShaping>& info) {
                           return info.param.name;
                         });

TEST_F(BlocksTest, FirPortsAndConstantsRefused) {
  Sgl::u::FIR real(Floats({1, 2}));
  Sgl::u::FIR cplx(true, Floats({1, 2}));
  Sgl::u::FIR real_in_cplx_h(Sgl::Complex_vector{Sgl::Complex(1.0f, 1.0f)});
  EXPECT_EQ(real.GetName(), "FIR");
  EXPECT_EQ(real.Output("out").Outputs, std::vector<unsigned>({0}));
  EXPECT_EQ(cplx.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(cplx.Input("in.im").Inputs, std::vector<unsigned>({1}));
  EXPECT_EQ(real_in_cplx_h.GetNoOfInputs(), 1u);
  EXPECT_EQ(real_in_cplx_h.Output("out.im").Outputs, std::vector<unsigned>({1}));
  // Drops whatever the constructors may have logged, so that the message found below belongs to
  // SetConstInput.
  log_.clear();
  EXPECT_FALSE(real.SetConstInput("in", 1.0f));
  EXPECT_TRUE(log_.HasError("Sgl::Block::SetConstInput", "doesn't support constant inputs"));
}

}  // namespace

namespace {

// The vectorised state update must keep the specified float operations of every output: the
// block gives exactly the bits of the scalar transposed form, sample by sample.
TEST_F(BlocksTest, FirBitsEqualScalarTransposedForm) {
  // With 37 coefficients the update loop below makes 35 steps, which is no multiple of 4 or 8, so
  // a vectorised loop of that length also has left-over elements to handle.
  const std::vector<Sgl::Float> h = Noise(37, 41), x = Noise(500, 43);
  std::vector<Sgl::Float> s(h.size() - 1, 0.0f), expected;
  for (Sgl::Float v : x) {
    // The output uses s[0] before the update, as s[0] holds the contributions of earlier samples.
    // For h = 1, 2, 3 and the input 1, 0, 0 the states go 2, 3, then 3, 0, and the outputs are 1,
    // 2, 3.
    expected.push_back(s[0] + h[0] * v);
    // The index must rise: s[i] needs the value s[i + 1] had at the previous sample, and a falling
    // loop would already have overwritten it.
    for (size_t i = 0; i + 2 < h.size(); ++i) s[i] = h[i + 1] * v + s[i + 1];
    s[h.size() - 2] = h[h.size() - 1] * v;
  }
  Sgl::u::FIR fir(h);
  EXPECT_EQ(RunThrough(fir, 1, x), expected);

  // Complex input and coefficients: the product terms as the Complex operators form them.
  const Sgl::Complex_vector hc = sgltest::ComplexNoise(23, 45);
  const std::vector<Sgl::Float> xf = Noise(2 * 300, 47);
  std::vector<Sgl::Complex> sc(hc.size() - 1);
  std::vector<Sgl::Float> expected_c;
  for (size_t n = 0; n < 300; ++n) {
    const Sgl::Complex u(xf[2 * n], xf[2 * n + 1]);
    Sgl::Complex y = u * hc[0];
    // The product is complete before the state is added. Float addition is not associative, so
    // another grouping could change the last bits and fail the exact comparison.
    y.re += sc[0].re;
    y.im += sc[0].im;
    expected_c.push_back(y.re);
    expected_c.push_back(y.im);
    // Real and imaginary parts in separate passes, like the block: in one loop the vectoriser
    // of an -march=x86-64-v3 build fuses them into vfmaddsub even with -ffp-contract=off.
    for (size_t i = 0; i + 2 < hc.size(); ++i)
      sc[i].re = (u.re * hc[i + 1].re - u.im * hc[i + 1].im) + sc[i + 1].re;
    // Running this after the whole real pass gives the same values as one joint loop would in
    // exact order, since neither pass reads what the other writes.
    for (size_t i = 0; i + 2 < hc.size(); ++i)
      sc[i].im = (u.im * hc[i + 1].re + u.re * hc[i + 1].im) + sc[i + 1].im;
    sc[hc.size() - 2] = u * hc[hc.size() - 1];
  }
  Sgl::u::FIR fir_c(true, hc);
  EXPECT_EQ(RunThrough(fir_c, 2, xf), expected_c);
}

}  // namespace
