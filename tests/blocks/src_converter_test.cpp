// L/M sampling-rate conversion: against scipy.signal.upfirdn (first ceil(n*L/M) samples), plus
// exact phase cases and the refused configurations.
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

// Runs `frames` through the converter: the source on the master clock, the sink on the
// converter's own output clock.
std::vector<Sgl::Float> RunConverter(Sgl::Clock_ptr master, Sgl::u::SamplingRateConversion& src,
                                     unsigned in_lines, const std::vector<Sgl::Float>& frames,
                                     bool reversed = false) {
  // The source is created here, after the converter that the caller passes in, and that order
  // decides which of them the scheduler polls first.
  PlaybackSource source(master, in_lines, frames, reversed);
  // The converter's own port tells how many lines to record: one for real output, two for complex.
  RecordingSink sink(static_cast<unsigned>(src.Output("out").Outputs.size()));
  // A function that returns a value cannot use the ASSERT macros, so a failed connection is
  // recorded and the run goes on.
  EXPECT_TRUE(source.Output("out") >> src.Input("in"));
  EXPECT_TRUE(src.Output("out") >> sink.Input("in"));
  // The number of cycles is the number of complete frames: 180 samples on two lines are 90 cycles.
  EXPECT_EQ(Sgl::Clock::Execute(master, frames.size() / in_lines), 0u);
  return sink.All();
}

struct SrcCase {
  const char* name;
  bool complex_input;
  bool complex_coefs;
  unsigned L, M;
  // Counts coefficients, not numbers: a complex tap takes two values from the noise.
  size_t taps;
  bool reversed;
};

class SrcReference : public BlocksTest, public ::testing::WithParamInterface<SrcCase> {};

TEST_P(SrcReference, MatchesUpfirdn) {
  const SrcCase& c = GetParam();
  const size_t inputs = 90;
  const unsigned in_lines = c.complex_input ? 2 : 1;
  const std::vector<Sgl::Float> x = Noise(inputs * in_lines, 21);
  const std::vector<Sgl::Float> h_flat = Noise(c.taps * (c.complex_coefs ? 2 : 1), 23);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  std::vector<Sgl::Float> y;
  // The element type of the coefficient vector picks the constructor, so the two kinds need
  // separate objects, each living only as long as its own run.
  if (c.complex_coefs) {
    const Sgl::Complex_vector h = sgltest::ToComplex(h_flat);
    Sgl::u::SamplingRateConversion src(c.complex_input, master, c.L, c.M, h);
    y = RunConverter(master, src, in_lines, x, c.reversed);
  } else {
    Sgl::u::SamplingRateConversion src(c.complex_input, master, c.L, c.M, h_flat);
    y = RunConverter(master, src, in_lines, x, c.reversed);
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  // The oracle receives input and coefficients split into real and imaginary parts, so one script
  // serves all four combinations.
  const std::vector<double> ref =
      sgltest::RunOracle("upfirdn.py",
                         {Part(x, c.complex_input, 0), Part(x, c.complex_input, 1),
                          Part(h_flat, c.complex_coefs, 0), Part(h_flat, c.complex_coefs, 1)},
                         {std::to_string(c.L), std::to_string(c.M)});
  // The output is complex as soon as either the input or the coefficients are, and this must match
  // the number of lines the converter has.
  const std::vector<double> expected = FromPairs(ref, c.complex_input || c.complex_coefs);
  // Each output is a sum over taps whose rounding errors add up, so the tolerance grows with their
  // number: 5e-5 for 5 taps, 4.8e-4 for 48.
  EXPECT_TRUE(sgltest::ArraysNear(expected, y, 1e-5 * c.taps)) << c.name;
}

// The ratios go up, down and both ways, with 1/1 as a plain filter. Some lengths are no multiple
// of L: 10 taps at L = 4 need three per phase, so the last two places are filled with zeros.
INSTANTIATE_TEST_SUITE_P(
    Configurations, SrcReference,
    ::testing::Values(SrcCase{"up3_down2_48taps", false, false, 3, 2, 48, false},
                      SrcCase{"up2_down3", false, false, 2, 3, 20, false},
                      SrcCase{"down2", false, false, 1, 2, 7, false},
                      SrcCase{"up2", false, false, 2, 1, 9, false},
                      SrcCase{"up5_down3", false, false, 5, 3, 31, false},
                      SrcCase{"unity", false, false, 1, 1, 5, false},
                      SrcCase{"up4_padded", false, false, 4, 1, 10, false},
                      SrcCase{"cplx_in_real_h_reversed", true, false, 3, 2, 12, true},
                      SrcCase{"real_in_cplx_h", false, true, 3, 2, 12, false},
                      SrcCase{"cplx_in_cplx_h", true, true, 2, 3, 11, false},
                      SrcCase{"cplx_in_cplx_h_up4_reversed", true, true, 4, 1, 8, true},
                      SrcCase{"real_in_cplx_h_down3", false, true, 1, 3, 6, false}),
    [](const ::testing::TestParamInfo<SrcCase>& info) { return info.param.name; });

struct ExactCase {
  const char* name;
  unsigned L, M;
  // Coefficients, input and the output worked out by hand.
  std::vector<Sgl::Float> h, x, y;
};

class SrcExact : public BlocksTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(SrcExact, Outputs) {
  const ExactCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::SamplingRateConversion src(master, c.L, c.M, c.h);
  // The values are small integers and halves, which floats hold exactly, so the results can be
  // compared for equality.
  EXPECT_EQ(RunConverter(master, src, 1, c.x), c.y);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// In the half-band case the three taps are padded to four, giving phase 0 {0.5, 0.5} and phase 1
// {1, 0}. Input 1 yields 0.5 and 1, the following 0 yields 0.5 from the stored 1 and then 0, and
// the last input yields only zeros. Keeping one of two inputs turns five samples into three,
// because the count is rounded up.
INSTANTIATE_TEST_SUITE_P(
    Cases, SrcExact,
    ::testing::Values(ExactCase{"repeat_twice", 2, 1, Floats({1, 1}), Floats({1, 2, 3}),
                                Floats({1, 1, 2, 2, 3, 3})},
                      ExactCase{"padded_halfband", 2, 1, Floats({0.5, 1, 0.5}), Floats({1, 0, 0}),
                                Floats({0.5, 1, 0.5, 0, 0, 0})},
                      ExactCase{"keep_even_inputs", 1, 2, Floats({1}), Floats({1, 2, 3, 4, 5}),
                                Floats({1, 3, 5})},
                      // Phases 0, 2 | 1 | 0, 2 | 1: each output is the newest input times h[phase].
                      ExactCase{"phases_3_2", 3, 2, Floats({1, 10, 100}), Floats({1, 2, 3, 4}),
                                Floats({1, 100, 20, 3, 300, 40})}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

// Real samples and taps: every output has the bits of the plain polyphase sum, first
// S[0]*h[k] and then each S[i]*h[k + i*L] added in front, whichever phases an input shares
// (L up to 3M + 1 gives up to four outputs per input) and whatever the number of taps per phase.
struct BitsCase {
  unsigned L, M;
  size_t taps;
};

class SrcSameBits : public BlocksTest, public ::testing::WithParamInterface<BitsCase> {};

TEST_P(SrcSameBits, AsThePlainPolyphaseSum) {
  const BitsCase& c = GetParam();
  const std::vector<Sgl::Float> x = Noise(61, 31);
  std::vector<Sgl::Float> h = Noise(c.taps, 32);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::SamplingRateConversion src(master, c.L, c.M, h);
  const std::vector<Sgl::Float> y = RunConverter(master, src, 1, x);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  // Taps per phase, rounded up: 47 taps at L = 3 give 16, so the filter is padded to 48. Without
  // the padding the sum below would read past the end of h.
  const size_t K = (c.taps + c.L - 1) / c.L;
  h.resize(K * c.L, 0.0f);
  std::vector<Sgl::Float> expected;
  // Output m sits at position m * M on the grid that is L times finer than the input. All
  // positions below 61 * L count, so 3/2 gives 92 outputs.
  for (size_t m = 0; m * c.M < x.size() * c.L; ++m) {
    // The quotient is the newest input that has a part in the output, the remainder is the phase.
    // For 3/2, output 1 uses input 0 with phase 2, and output 2 uses input 1 with phase 1.
    const size_t n = m * c.M / c.L, k = m * c.M % c.L;
    // Inputs before the first one count as zero. The test on i also keeps the unsigned difference
    // n - i from wrapping round.
    auto S = [&](size_t i) { return i <= n ? x[n - i] : 0.0f; };
    Sgl::Float v = S(0) * h[k];
    // Float addition is not associative, so the order of the terms is part of what is tested.
    // Summing from the oldest sample could change the last bits.
    for (size_t i = 1; i < K; ++i) v = S(i) * h[k + i * c.L] + v;
    expected.push_back(v);
  }
  EXPECT_EQ(y, expected);
}

// 48 and 47 taps differ only in padding. 7/2 is the ratio 3M + 1, where input 0 gives four outputs
// at positions 0, 2, 4 and 6. 4/1 with 4 taps has one tap per phase, 2/1 with a single tap has a
// phase of nothing but zero, and at 2/3 some inputs give no output at all.
INSTANTIATE_TEST_SUITE_P(Ratios, SrcSameBits,
                         ::testing::Values(BitsCase{3, 2, 48}, BitsCase{3, 2, 47},
                                           BitsCase{5, 2, 31}, BitsCase{7, 2, 21},
                                           BitsCase{4, 1, 9}, BitsCase{4, 1, 4}, BitsCase{2, 1, 1},
                                           BitsCase{5, 3, 40}, BitsCase{2, 3, 20}),
                         [](const ::testing::TestParamInfo<BitsCase>& info) {
                           return std::to_string(info.param.L) + "_" +
                                  std::to_string(info.param.M) + "_" +
                                  std::to_string(info.param.taps);
                         });

// Complex coefficients with zero imaginary parts give the real-coefficient block's samples.
TEST_F(BlocksTest, SrcComplexCoefficientsWithZeroImaginaryMatchRealOnes) {
  const std::vector<Sgl::Float> h = Noise(13, 2), x = Noise(40, 4);
  Sgl::Complex_vector hc;
  for (Sgl::Float v : h) hc.emplace_back(v, 0.0f);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::SamplingRateConversion real_src(master, 3, 2, h);
  Sgl::u::SamplingRateConversion cplx_src(master, 3, 2, hc);
  // One source feeds both converters, so they see the same samples in the same cycles.
  PlaybackSource source(master, 1, x);
  RecordingSink real_sink(1), cplx_sink(2);
  ASSERT_TRUE(source.Output("out") >> real_src.Input("in"));
  ASSERT_TRUE(source.Output("out") >> cplx_src.Input("in"));
  ASSERT_TRUE(real_src.Output("out") >> real_sink.Input("in"));
  ASSERT_TRUE(cplx_src.Output("out") >> cplx_sink.Input("in"));
  Sgl::Clock::Execute(master, x.size());
  // The real parts must agree exactly, not just within a tolerance.
  EXPECT_EQ(cplx_sink.Line(0), real_sink.Line(0));
  // The imaginary line has to be as long as the real one. Comparing with 0 also accepts a negative
  // zero.
  EXPECT_EQ(cplx_sink.Line(1), std::vector<Sgl::Float>(real_sink.Line(0).size(), 0.0f));
}

// Built before its producer, the converter is polled first in every instant and is not ready
// yet; the scheduler polls it again after the producer.
TEST_F(BlocksTest, SrcPolledBeforeItsInputWaitsForIt) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // With one tap and a ratio of 1/1 the converter just doubles its input. It is constructed before
  // the helper creates the source, which produces the order this test needs.
  Sgl::u::SamplingRateConversion src(master, 1, 1, Floats({2}));
  EXPECT_EQ(RunConverter(master, src, 1, Floats({1, 2, 3})), Floats({2, 4, 6}));
  // A first poll that finds nothing must not be taken for a stalled clock, which the scheduler
  // would report with this message.
  EXPECT_FALSE(log_.Has("Sgl::Clock::Execute", "no source is ready")) << log_.Dump();
}

struct RefusedCase {
  const char* name;
  unsigned L, M;
  std::vector<Sgl::Float> h;
  const char* error;
  std::vector<Sgl::Float> y;  // for the inputs 1, 2, 3
};

class SrcRefused : public BlocksTest, public ::testing::WithParamInterface<RefusedCase> {};

// Bad factors and empty filters log an error and keep running: no division by zero, no
// endless phase loop, no write past the buffers.
TEST_P(SrcRefused, LogsAndRunsSafely) {
  // Each faulty value is replaced by something workable, and the run must then give exactly the
  // listed samples.
  const RefusedCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::SamplingRateConversion src(master, c.L, c.M, c.h);
  EXPECT_TRUE(log_.HasError("Sgl::u::SamplingRateConversion", c.error)) << log_.Dump();
  EXPECT_EQ(RunConverter(master, src, 1, Floats({1, 2, 3})), c.y);
}

// L = 0 is taken as 1, so the input comes back unchanged. M = 0 is taken as 1 as well: at L = 2
// the single tap fills phase 0 and phase 1 stays zero, hence 1, 0, 2, 0, 3, 0. The empty filter
// still keeps the rate: three inputs at 3/2 give five outputs, all zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SrcRefused,
    ::testing::Values(
        RefusedCase{"L_0", 0, 1, Floats({1}), "L (=0) must be >= 1", Floats({1, 2, 3})},
        RefusedCase{"M_0", 2, 0, Floats({1}), "M (=0) must be >= 1", Floats({1, 0, 2, 0, 3, 0})},
        RefusedCase{"empty_filter", 3, 2, Floats({}), "empty filter", Floats({0, 0, 0, 0, 0})}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(BlocksTest, SrcWithoutParentClockNeverTouchesItsBuffers) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // Real and complex coefficients are both tried, since they use different constructors.
  Sgl::u::SamplingRateConversion real_h(nullptr, 3, 2, Floats({1, 2}));
  Sgl::u::SamplingRateConversion cplx_h(true, nullptr, 3, 2, Sgl::Complex_vector(2));
  EXPECT_TRUE(log_.HasError("Sgl::u::SamplingRateConversion", "Undefined ParentClock"));
  PlaybackSource real_source(master, 1, Floats({1, 2}));
  PlaybackSource cplx_source(master, 2, Floats({1, 2, 3, 4}));
  // Connecting works although the set-up was refused, so samples do reach the converters and the
  // default input routine has to deal with them.
  ASSERT_TRUE(real_source.Output("out") >> real_h.Input("in"));
  ASSERT_TRUE(cplx_source.Output("out") >> cplx_h.Input("in"));
  Sgl::Clock::Execute(master, 2);
  EXPECT_TRUE(log_.HasError("Sgl::Block::Execute", "WARNING: Block uses DummyExecute"));
}

// Fed faster than its output clock polls it (a producer on the wrong clock), the converter
// keeps only the newest samples: its queue never grows past its table.
TEST_F(BlocksTest, SrcQueueStaysBoundedWhenInputsOutrunTheOutput) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // Four input cycles for each master cycle, while the converter at 2/1 emits twice: the input
  // outruns the output by a factor of two.
  Sgl::Clock_ptr fast = Sgl::Clock::GetClock(master, 4, 1);
  Sgl::u::SamplingRateConversion src(master, 2, 1, Floats({1, 1}));
  std::vector<Sgl::Float> x(40);
  // A rising ramp makes each value its own index, so the output shows directly which inputs were
  // kept.
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<Sgl::Float>(i + 1);
  PlaybackSource source(fast, 1, x);
  RecordingSink sink(1);
  source.Output("out") >> src.Input("in");
  ASSERT_TRUE(src.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, 5);
  // Five master cycles bring 20 inputs but only 10 outputs, so the surplus must have been dropped.
  EXPECT_EQ(source.emitted(), 20u);
  const std::vector<Sgl::Float> y = sink.All();
  ASSERT_EQ(y.size(), 10u);
  // Every emitted sample is one of the inputs (h = {1, 1} repeats each input), newest kept.
  for (size_t i = 1; i < y.size(); ++i) EXPECT_GE(y[i], y[i - 1]);
  // Inputs 17 to 20 belong to the last master cycle. An output below 17 at the end would mean that
  // old samples were kept in place of new ones.
  EXPECT_GE(y.back(), 17.0f);
  // Each input is queued twice; the full queue drops its oldest, so every second input is seen.
  EXPECT_EQ(y, Floats({1, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
}

TEST_F(BlocksTest, SrcPortsAndClocks) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::SamplingRateConversion real(master, 3, 2, Floats({1}));
  Sgl::u::SamplingRateConversion cplx(true, master, 3, 2, Floats({1}));
  Sgl::u::SamplingRateConversion real_in_cplx_h(master, 3, 2, Sgl::Complex_vector(1));
  EXPECT_EQ(real.GetName(), "SamplingRateConversion");
  // Asking again for the same ratio of the same master returns the same clock, so comparing the
  // pointers is enough.
  EXPECT_EQ(real.GetOutputClock(0), Sgl::Clock::GetClock(master, 3, 2));
  EXPECT_EQ(real.Output("out").Outputs, std::vector<unsigned>({0}));
  // Complex input adds a second input line. Complex coefficients add only a second output line, so
  // the third converter keeps a single input.
  EXPECT_EQ(cplx.Input("in.im").Inputs, std::vector<unsigned>({1}));
  EXPECT_EQ(real_in_cplx_h.Output("out.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_EQ(real_in_cplx_h.GetNoOfInputs(), 1u);
  EXPECT_FALSE(real.SetConstInput("in", 1.0f));
}

}  // namespace

namespace {
// Initialised again with more taps and no phases to pair, the converter drops the pair tables
// of its first set-up (they would be written past their end) and computes as a new one would.
TEST_F(BlocksTest, SrcInitAgainDropsThePairsOfTheFirstSetUp) {
  const std::vector<Sgl::Float> x = sgltest::Noise(40, 41);
  const std::vector<Sgl::Float> h = sgltest::Noise(30, 42);
  // Holds the output of a converter that was set up only once, as the yardstick for the one set up
  // twice.
  std::vector<Sgl::Float> fresh;
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::SamplingRateConversion src(master, 1, 2, h);
    fresh = RunConverter(master, src, 1, x);
    // Frees the clocks of the first run, so the second starts with a master of its own.
    Sgl::Clock::FreeClocks();
  }
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The first set-up has 3/2 and 6 taps, the second 1/2 and 30, so tables sized for the first
  // would be too small for the second.
  Sgl::u::SamplingRateConversion src(master, 3, 2, sgltest::Noise(6, 43));
  src.Init(false, 1, 2, h, master);
  PlaybackSource source(master, 1, x);
  RecordingSink sink(1);
  source.Output("out") >> src.Input("in");
  src.Output("out") >> sink.Input("in");
  Sgl::Clock::Execute(master, x.size());
  const std::vector<Sgl::Float> y = sink.All();
  // An empty result would match the start of any vector, so it is excluded before the comparison.
  ASSERT_FALSE(y.empty());
  ASSERT_LE(y.size(), fresh.size());
  // Only as many samples as arrived are compared: this test is about their values, and the count
  // is checked exactly in the next one.
  EXPECT_EQ(y, std::vector<Sgl::Float>(fresh.begin(),
                                       fresh.begin() + static_cast<std::ptrdiff_t>(y.size())));
}
}  // namespace

namespace {
// A converter set up again is the converter its second set-up alone would build: the same
// samples, as many, on the clock of the second set-up only.
struct InitAgainCase {
  const char* name;
  // Ratio of the first set-up, then that of the second.
  unsigned L1, M1, L2, M2;
  bool complex_input;  // of the second set-up (the first is real)
};

class SrcInitAgain : public BlocksTest, public ::testing::WithParamInterface<InitAgainCase> {};

TEST_P(SrcInitAgain, ActsAsAFirstSetUpWithTheSameArguments) {
  const InitAgainCase& c = GetParam();
  const unsigned lines = c.complex_input ? 2 : 1;
  const std::vector<Sgl::Float> x = sgltest::Noise(100 * lines, 51);
  const std::vector<Sgl::Float> h = sgltest::Noise(24, 52);
  std::vector<Sgl::Float> fresh;
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    // The reference converter gets the arguments of the second set-up directly in its constructor.
    Sgl::u::SamplingRateConversion src(c.complex_input, master, c.L2, c.M2, h);
    fresh = RunConverter(master, src, lines, x);
    Sgl::Clock::FreeClocks();
  }
  // The count is 100 * L2 / M2 rounded up, times the number of lines: 2/3 with complex input gives
  // 67 sets, or 134 samples. Checking it here shows that the yardstick itself is complete.
  ASSERT_EQ(fresh.size(), lines * ((100 * c.L2 + c.M2 - 1) / c.M2));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The first set-up uses real input and nine taps, so a change of ratio, filter length and, in
  // one case, number of lines all meet in the call to Init.
  Sgl::u::SamplingRateConversion src(master, c.L1, c.M1, sgltest::Noise(9, 53));
  // Done before any connection, so the ports and the output clock taken up later are those of the
  // second set-up.
  src.Init(c.complex_input, c.L2, c.M2, h, master);
  // The old output clock has to be replaced. If it stayed, the sink would be run at the rate of
  // the first ratio.
  EXPECT_EQ(src.GetOutputClock(0), Sgl::Clock::GetClock(master, c.L2, c.M2));
  // Comparing whole vectors checks the count together with the values, so a missing or doubled
  // output fails as well.
  EXPECT_EQ(RunConverter(master, src, lines, x), fresh);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The pairs change the rate upwards and from down to up, and the last one also goes from real to
// complex input, which adds lines on both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, SrcInitAgain,
    ::testing::Values(InitAgainCase{"up3_down2_then_up2", 3, 2, 2, 1, false},
                      InitAgainCase{"up2_then_up3", 2, 1, 3, 1, false},
                      InitAgainCase{"down2_then_up5_down2", 1, 2, 5, 2, false},
                      InitAgainCase{"up3_down2_then_complex_up2_down3", 3, 2, 2, 3, true}),
    [](const ::testing::TestParamInfo<InitAgainCase>& info) { return info.param.name; });
}  // namespace

namespace {
// The scheduler's fast path skips the output side while it says KnownNotReady: that must hold
// only while the output routine would refuse, and hold again once the queue is drained.
struct SourcePeek : Sgl::Source {
  // A derived class may name a protected member of its base through itself. The resulting member
  // pointer applies to any Source, so no SourcePeek object is needed.
  static bool Known(Sgl::Source_ptr s) { return s->*(&SourcePeek::KnownNotReady); }
};

struct ReadinessCase {
  const char* name;
  bool complex_input;
  bool complex_coefs;
  unsigned L, M;
};

class SrcReadiness : public BlocksTest, public ::testing::WithParamInterface<ReadinessCase> {};

// There is no source and no scheduler here: the test feeds the input routine and polls the output
// routine itself, which lets it look at the state between any two calls.
TEST_P(SrcReadiness, KnownNotReadyOnlyWhileTheQueueIsEmpty) {
  const ReadinessCase& c = GetParam();
  const unsigned lines = c.complex_input ? 2 : 1;
  const size_t inputs = 12;
  const std::vector<Sgl::Float> x = Noise(inputs * lines, 61);
  const std::vector<Sgl::Float> h = Noise(10, 62);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The two coefficient types need different constructor calls, so the object is created inside a
  // branch and has to outlive it.
  std::unique_ptr<Sgl::u::SamplingRateConversion> src;
  if (c.complex_coefs)
    src = std::make_unique<Sgl::u::SamplingRateConversion>(c.complex_input, master, c.L, c.M,
                                                           sgltest::ToComplex(h));
  else
    src = std::make_unique<Sgl::u::SamplingRateConversion>(c.complex_input, master, c.L, c.M, h);
  RecordingSink sink(static_cast<unsigned>(src->Output("out").Outputs.size()));
  ASSERT_TRUE(src->Output("out") >> sink.Input("in"));
  // The same object seen as a source, which is the side the scheduler polls.
  Sgl::Source_ptr out_side = src.get();
  Sgl::Clock_ptr out_clock = src->GetOutputClock(0);
  // A new converter has nothing queued, so the answer must be yes before the first input.
  EXPECT_TRUE(SourcePeek::Known(out_side));
  size_t emitted = 0;
  for (size_t n = 0; n < inputs; ++n) {
    // With complex input a set is complete only after its second line, so both lines are delivered
    // before any poll.
    for (unsigned line = 0; line < lines; ++line)
      EXECUTE_PTR(src.get(), line, x[n * lines + line], nullptr);
    // One input may give several outputs or none: at 5/2 it gives two or three, at 2/3 one in
    // three gives none. Hence the polling goes on until the routine refuses.
    for (;;) {
      // Read before the output call, because that call can empty the queue and change the answer.
      const bool known = SourcePeek::Known(out_side);
      const bool ok = OUTPUT_EXECUTE_PTR(out_side, out_clock);
      // The rule is tested in one direction here: a yes must be followed by a refusal. A yes while
      // a sample was waiting would make the scheduler skip it.
      if (known) {
        EXPECT_FALSE(ok) << "input " << n;
      }
      if (!ok) break;
      ++emitted;
    }
    // The other direction holds once the queue is drained. Otherwise the fast path would never
    // apply again after the first input.
    EXPECT_TRUE(SourcePeek::Known(out_side)) << "input " << n;
  }
  // Rounded up as in a normal run: 12 inputs give 18 outputs at 3/2, 8 at 2/3 and 30 at 5/2.
  EXPECT_EQ(emitted, (inputs * c.L + c.M - 1) / c.M);
  // The sink counts samples, not sets, so complex output doubles the number.
  EXPECT_EQ(sink.All().size(), emitted * (c.complex_input || c.complex_coefs ? 2 : 1));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, SrcReadiness,
                         ::testing::Values(ReadinessCase{"up3_down2", false, false, 3, 2},
                                           ReadinessCase{"up2_down3", false, false, 2, 3},
                                           ReadinessCase{"up5_down2", false, false, 5, 2},
                                           ReadinessCase{"complex_in_up3_down2", true, false, 3, 2},
                                           ReadinessCase{"complex_coefs_up2", false, true, 2, 1}),
                         [](const ::testing::TestParamInfo<ReadinessCase>& info) {
                           return info.param.name;
                         });

// Without a clock the default output routine stays, which warns at every poll.
TEST_F(BlocksTest, SrcWithoutClockIsNotKnownNotReady) {
  // Skipping the poll here would also silence the warning, so the answer has to be no.
  Sgl::u::SamplingRateConversion src(nullptr, 3, 2, Floats({1}));
  EXPECT_FALSE(SourcePeek::Known(&src));
  // The one error comes from the constructor; asking about readiness adds none.
  EXPECT_EQ(log_.ErrorCount(), 1u);
}
}  // namespace
