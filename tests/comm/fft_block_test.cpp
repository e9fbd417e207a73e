// FFT block: bins against numpy.fft.fft on random sets (powers of two and other sizes, real and
// complex inputs), the worked examples, emission order, constant inputs and refused sizes.
#include <algorithm>
#include <cmath>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "oracle.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using FrameSource = sgltest::PlaybackSource;
using sgltest::Noise;
using sgltest::RecordingSink;

// Port names count from 1: Name("in", 2, ".im") gives "in2.im".
std::string Name(const char* stem, unsigned k, const char* suffix = "") {
  return std::string(stem) + std::to_string(k) + suffix;
}

// Plays `sets` (one set of K real values or K re, im pairs per cycle) into the block, line by
// line, and records all 2K outputs in arrival order. Lines listed in `constant` are not fed.
std::vector<Sgl::Float> RunFft(Sgl::u::FFT& fft, unsigned K, bool complex,
                               const std::vector<Sgl::Float>& sets,
                               const std::vector<unsigned>& constant = {}) {
  const unsigned lines = complex ? 2 * K : K;
  // Holds the block lines that really get a source, in ascending order. The source has exactly
  // this many outputs, so constant lines stay unconnected.
  std::vector<unsigned> fed;
  for (unsigned j = 0; j < lines; ++j)
    if (std::find(constant.begin(), constant.end(), j) == constant.end()) fed.push_back(j);
  std::vector<Sgl::Float> frames;
  // The condition s + lines <= size drops an incomplete set at the end. Values belonging to
  // constant lines are left out of the frames, yet they must be present in `sets` to keep the
  // stride.
  for (size_t s = 0; s + lines <= sets.size(); s += lines)
    for (unsigned j : fed) frames.push_back(sets[s + j]);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, static_cast<unsigned>(fed.size()), frames);
  // Every bin has a real and an imaginary output even when the inputs are real, so the sink has 2K
  // lines in both modes.
  RecordingSink sink(2 * K);
  for (unsigned i = 0; i < fed.size(); ++i) {
    const unsigned j = fed[i];
    // A complex line j belongs to input j / 2 + 1, with odd lines carrying the imaginary part: j =
    // 3 is "in2.im". For real input the same line is "in4".
    const std::string in =
        complex ? Name("in", j / 2 + 1, j % 2 ? ".im" : ".re") : Name("in", j + 1);
    EXPECT_TRUE(source.Output(Name("out", i + 1)) >> fft.Input(in));
  }
  // Bin k goes to sink inputs 2k - 1 and 2k, so the recording of a set reads re, im of bin 1, then
  // re, im of bin 2, and so on.
  for (unsigned k = 1; k <= K; ++k) {
    EXPECT_TRUE(fft.Output(Name("out", k, ".re")) >> sink.Input(Name("in", 2 * k - 1)));
    EXPECT_TRUE(fft.Output(Name("out", k, ".im")) >> sink.Input(Name("in", 2 * k)));
  }
  // The cycle count comes from `sets` and not from `frames`, which is shorter as soon as a line is
  // constant.
  Sgl::Clock::Execute(master, sets.size() / lines);
  return sink.All();
}

struct FftCase {
  const char* name;
  unsigned K;
  bool complex;
};

class FftReference : public BlocksTest, public ::testing::WithParamInterface<FftCase> {};

TEST_P(FftReference, MatchesNumpyFft) {
  const FftCase& c = GetParam();
  // Three sets in a row also show that nothing from one transform is carried into the next. The
  // 256 point case plays a single set.
  const unsigned sets = c.K > 64 ? 1 : 3;
  const unsigned lines = c.complex ? 2 * c.K : c.K;
  const std::vector<Sgl::Float> x = Noise(sets * lines, 100 + c.K);
  Sgl::u::FFT fft(c.K, c.complex);
  const std::vector<Sgl::Float> y = RunFft(fft, c.K, c.complex, x);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  ASSERT_EQ(y.size(), static_cast<size_t>(sets) * 2 * c.K);
  // The allowed error grows with the transform size as K * log2(2K): about 6.4e-5 for K = 8 and
  // 4.6e-3 for K = 256.
  const double tolerance = 2e-6 * c.K * std::log2(2.0 * c.K);
  for (unsigned s = 0; s < sets; ++s) {
    std::vector<double> re, im;
    // Separates the set into the two columns passed to the oracle. A real input gets a column of
    // zeros as its imaginary part.
    for (unsigned n = 0; n < c.K; ++n) {
      re.push_back(c.complex ? x[s * lines + 2 * n] : x[s * lines + n]);
      im.push_back(c.complex ? x[s * lines + 2 * n + 1] : 0.0);
    }
    // The result is compared with the block value by value, so it has to hold 2K numbers in the
    // same re, im order as the sink.
    const std::vector<double> ref = sgltest::RunOracle("fft.py", {re, im}, {"fft"});
    ASSERT_EQ(ref.size(), 2u * c.K);
    for (unsigned i = 0; i < 2 * c.K; ++i)
      ASSERT_NEAR(y[s * 2 * c.K + i], ref[i], tolerance) << "set " << s << " value " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FftReference,
                         ::testing::Values(FftCase{"real_2", 2, false}, FftCase{"real_3", 3, false},
                                           FftCase{"real_8", 8, false}, FftCase{"cplx_5", 5, true},
                                           FftCase{"cplx_16", 16, true},
                                           FftCase{"cplx_12", 12, true},
                                           FftCase{"cplx_256", 256, true}),
                         [](const ::testing::TestParamInfo<FftCase>& info) {
                           return info.param.name;
                         });

struct ExampleCase {
  const char* name;
  unsigned K;
  bool complex;
  // One set, holding K values for real input or K interleaved re, im pairs for complex input.
  std::vector<Sgl::Float> x;
  // Always 2K values, re and im of each bin in turn, even when `x` is real.
  std::vector<Sgl::Float> y;
};

class FftExamples : public BlocksTest, public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(FftExamples, Bins) {
  const ExampleCase& c = GetParam();
  Sgl::u::FFT fft(c.K, c.complex);
  const std::vector<Sgl::Float> y = RunFft(fft, c.K, c.complex, c.x);
  // Checked fatally first, since the loop below uses the same index for both vectors.
  ASSERT_EQ(y.size(), c.y.size());
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.y[i], 1e-5) << i;
}

// One turn of exp(+j 2 pi n / K) over K samples. The forward transform multiplies by the opposite
// rotation for bin 1, where the K terms add up to K, while they cancel in the other bins.
std::vector<Sgl::Float> Rotor(unsigned K) {
  std::vector<Sgl::Float> x;
  for (unsigned n = 0; n < K; ++n) {
    x.push_back(static_cast<Sgl::Float>(std::cos(2 * M_PI * n / K)));
    x.push_back(static_cast<Sgl::Float>(std::sin(2 * M_PI * n / K)));
  }
  return x;
}

// Expected values are indexed by 2 * bin. The alternating signal has half the sample rate, so its
// sum 4 stands in bin 2 at index 4; the rotor's 8 stands in bin 1 at index 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FftExamples,
    ::testing::Values(
        ExampleCase{"ones", 4, false, Floats({1, 1, 1, 1}), Floats({4, 0, 0, 0, 0, 0, 0, 0})},
        ExampleCase{"impulse", 4, false, Floats({1, 0, 0, 0}), Floats({1, 0, 1, 0, 1, 0, 1, 0})},
        ExampleCase{"alternating", 4, false, Floats({1, -1, 1, -1}),
                    Floats({0, 0, 0, 0, 4, 0, 0, 0})},
        ExampleCase{"rotor_8", 8, true, Rotor(8),
                    Floats({0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}),
    [](const ::testing::TestParamInfo<ExampleCase>& info) { return info.param.name; });

TEST_F(BlocksTest, FftEmitsOutputLinesInOrder) {
  Sgl::u::FFT fft(3, true);
  EXPECT_EQ(fft.GetName(), "FFT");
  EXPECT_EQ(fft.Input("in2").Inputs, std::vector<unsigned>({2, 3}));
  EXPECT_EQ(fft.Input("in3.im").Inputs, std::vector<unsigned>({5}));
  EXPECT_EQ(fft.Output("out3").Outputs, std::vector<unsigned>({4, 5}));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, 6, Floats({1, 2, 3, 4, 5, 6}));
  RecordingSink sink(6);
  // Every component is wired on its own, which makes sink line i the same as output line i of the
  // block.
  for (unsigned k = 1; k <= 3; ++k) {
    ASSERT_TRUE(source.Output(Name("out", 2 * k - 1)) >> fft.Input(Name("in", k, ".re")));
    ASSERT_TRUE(source.Output(Name("out", 2 * k)) >> fft.Input(Name("in", k, ".im")));
    ASSERT_TRUE(fft.Output(Name("out", k, ".re")) >> sink.Input(Name("in", 2 * k - 1)));
    ASSERT_TRUE(fft.Output(Name("out", k, ".im")) >> sink.Input(Name("in", 2 * k)));
  }
  Sgl::Clock::Execute(master, 1);
  ASSERT_EQ(sink.arrivals().size(), 6u);
  // An arrival's first member is its line number, so this checks the order in time: both parts of
  // a bin come together and the bins come in ascending order.
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(sink.arrivals()[i].first, i);
}

// A constant line takes part in every transform; the set is complete without it.
TEST_F(BlocksTest, FftConstantInput) {
  Sgl::u::FFT fft(4, false);
  ASSERT_TRUE(fft.SetConstInput("in2", 5.0f));
  const std::vector<Sgl::Float> y = RunFft(fft, 4, false, Floats({1, 0, 0, 0, 0, 2, 0, 0}), {1});
  // x = (1, 5, 0, 0): X = (6, 1-5j, -4, 1+5j); the source's second value of each set is unused.
  ASSERT_EQ(y.size(), 16u);
  // Bin 1 is 1 + 5 * exp(-j pi / 2) = 1 - 5j. Only these first eight values are compared; of the
  // second set just the size is checked.
  const std::vector<Sgl::Float> first = Floats({6, 0, 1, -5, -4, 0, 1, 5});
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(y[i], first[i], 1e-5) << i;
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BlocksTest, FftConstantComplexInput) {
  Sgl::u::FFT fft(2, true);
  ASSERT_TRUE(fft.SetConstInput("in2", Sgl::Complex(1.0f, 2.0f)));
  const std::vector<Sgl::Float> y = RunFft(fft, 2, true, Floats({3, 4, 0, 0}), {2, 3});
  // With inputs 3 + 4j and 1 + 2j the bins are the sum 4 + 6j and the difference 2 + 2j. The small
  // integers are exact in float, so no tolerance is needed.
  EXPECT_EQ(y, Floats({4, 6, 2, 2}));
}

// Below two points there is no transform: refused; the block answers each set with zeros.
TEST_F(BlocksTest, FftRefusesSizesBelowTwo) {
  for (unsigned K : {0u, 1u}) {
    log_.clear();
    Sgl::u::FFT fft(K, false);
    EXPECT_TRUE(
        log_.HasError("Sgl::u::FFT::FFT", "K_in (=" + std::to_string(K) + ") must be at least 2"))
        << log_.Dump();
    // K = 0 is only constructed. RunFft would get zero lines, and its set loop would not advance
    // and its cycle count would divide by zero. K = 1 plays two sets and expects a zero re, im
    // pair for each.
    if (K == 1) {
      EXPECT_EQ(RunFft(fft, 1, false, Floats({3, 4})), Floats({0, 0, 0, 0}));
    }
  }
}

}  // namespace
