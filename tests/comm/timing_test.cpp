// Timing-error detector against its direct formula; Gardner timing recovery with a zero loop
// gain (exact sample indices, act/offset lines, OQPSK, channels, the triggered output clock)
// and on synthetic BPSK at 8 samples per symbol with known fractional offsets (the loop must
// settle on the eye centre); the refused configurations.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using FrameSource = sgltest::PlaybackSource;
using sgltest::Noise;
using sgltest::RecordingSink;
using sgltest::RunThrough;
using Opt = Sgl::e::GardnerSamplingOptions;

// Combines option flags by their bits; the result of | on integers does not convert back to the
// enum without a cast.
Opt operator|(Opt a, Opt b) {
  return static_cast<Opt>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// ---------------------------------------------------------------------------------------------
// TimingErrorDetector

struct TedCase {
  const char* name;
  int N;
  bool complex;
};

class TedFormula : public BlocksTest, public ::testing::WithParamInterface<TedCase> {};

TEST_P(TedFormula, MatchesDirectFormula) {
  const TedCase& c = GetParam();
  const unsigned lines = c.complex ? 2 : 1;
  const size_t samples = 200;
  const std::vector<Sgl::Float> data = Noise(samples * lines, 40 + c.N);
  Sgl::u::TimingErrorDetector ted(c.N, c.complex);
  const std::vector<Sgl::Float> y = RunThrough(ted, lines, data, c.complex);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  ASSERT_EQ(y.size(), data.size());
  // Samples before the start count as 0, so the detector must begin with an empty history. A real
  // signal gets a zero imaginary part and goes through the same formula.
  auto x = [&](long n) {
    if (n < 0) return std::complex<double>(0, 0);
    return std::complex<double>(data[n * lines], c.complex ? data[n * lines + 1] : 0.0);
  };
  for (long n = 0; n < static_cast<long>(samples); ++n) {
    // The midpoint between x(n) and x(n - N) falls on a sample for even N and between two for odd
    // N, where their mean is taken. N = 3 uses x(n - 1) and x(n - 2); N = 1 uses x(n) and x(n -
    // 1).
    const std::complex<double> mid =
        c.N % 2 == 0 ? x(n - c.N / 2) : (x(n - (c.N - 1) / 2) + x(n - (c.N + 1) / 2)) / 2.0;
    const std::complex<double> e = (x(n) - x(n - c.N)) * std::conj(mid);
    ASSERT_NEAR(y[n * lines], e.real(), 1e-5) << "sample " << n;
    if (c.complex) {
      ASSERT_NEAR(y[n * lines + 1], e.imag(), 1e-5) << "sample " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TedFormula,
                         ::testing::Values(TedCase{"real_1", 1, false}, TedCase{"real_2", 2, false},
                                           TedCase{"real_3", 3, false}, TedCase{"real_8", 8, false},
                                           TedCase{"cplx_2", 2, true}, TedCase{"cplx_5", 5, true},
                                           TedCase{"cplx_8", 8, true}),
                         [](const ::testing::TestParamInfo<TedCase>& info) {
                           return info.param.name;
                         });

struct TedExample {
  const char* name;
  int N;
  bool complex;
  std::vector<Sgl::Float> x, y;
};

class TedExamples : public BlocksTest, public ::testing::WithParamInterface<TedExample> {};

TEST_P(TedExamples, Outputs) {
  const TedExample& c = GetParam();
  Sgl::u::TimingErrorDetector ted(c.N, c.complex);
  EXPECT_EQ(RunThrough(ted, c.complex ? 2 : 1, c.x), c.y);
}

// In "even" the last output is (4 - 2) * 3 = 6, and in "odd" it is (4 - 1) * (3 + 2) / 2 = 7.5.
// "constant" gives 3 * 3 = 9 once, while x(n - 2) still lies before the start, and then 0. N = 0
// subtracts a sample from itself, so it gives zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, TedExamples,
    ::testing::Values(
        TedExample{"even", 2, false, Floats({1, 2, 3, 4}), Floats({0, 2, 4, 6})},
        TedExample{"odd", 3, false, Floats({1, 2, 3, 4}), Floats({0, 1, 4.5, 7.5})},
        TedExample{"complex", 2, true, Floats({0, 1, 1, 0, 0, -1}), Floats({0, 0, 0, -1, 0, -2})},
        TedExample{"constant", 2, false, Floats({3, 3, 3, 3, 3}), Floats({0, 9, 0, 0, 0})},
        TedExample{"N_0", 0, false, Floats({3, 4}), Floats({0, 0})}),
    [](const ::testing::TestParamInfo<TedExample>& info) { return info.param.name; });

TEST_F(BlocksTest, TedLayoutAndNegativeN) {
  Sgl::u::TimingErrorDetector ted(4, true);
  EXPECT_EQ(ted.GetName(), "TimingErrorDetector");
  EXPECT_EQ(ted.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(ted.Output("out.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_EQ(log_.ErrorCount(), 0u);
  for (bool complex : {false, true}) {
    log_.clear();
    Sgl::u::TimingErrorDetector bad(-1, complex);
    EXPECT_TRUE(log_.HasError("Sgl::u::TimingErrorDetector::TimingErrorDetector",
                              "N (=-1) must not be negative"))
        << log_.Dump();
    // The refused detector keeps its line count and answers each value with a 0.
    EXPECT_EQ(RunThrough(bad, complex ? 2 : 1, Floats({1, 2, 3, 4})),
              std::vector<Sgl::Float>(4, 0.0f));
  }
}

// ---------------------------------------------------------------------------------------------
// GardnerSampling

// Line-by-line wiring of a Gardner block between a frame source (2N lines) and a sink that
// takes every output line under its own number.
struct GardnerRig {
  GardnerRig(Sgl::u::GardnerSampling& g, Sgl::Clock_ptr in_clock, unsigned channels,
             std::vector<Sgl::Float> frames)
      : source(in_clock, 2 * channels, std::move(frames)), sink(g.GetNoOfOutputs()) {
    for (unsigned k = 1; k <= channels; ++k) {
      EXPECT_TRUE(source.Output(kit("out", 2 * k - 1)) >> g.Input(kit("in", k, ".re")));
      EXPECT_TRUE(source.Output(kit("out", 2 * k)) >> g.Input(kit("in", k, ".im")));
      EXPECT_TRUE(g.Output(kit("out", k, ".re")) >> sink.Input(kit("in", 2 * k - 1)));
      EXPECT_TRUE(g.Output(kit("out", k, ".im")) >> sink.Input(kit("in", 2 * k)));
    }
    for (unsigned line = 2 * channels; line < g.GetNoOfOutputs(); ++line) {
      const char* port = g.Output("act").Outputs == std::vector<unsigned>{line} ? "act" : "offset";
      EXPECT_TRUE(g.Output(port) >> sink.Input(kit("in", line + 1)));
    }
  }
  // Builds a port name: kit("in", 2, ".re") gives "in2.re".
  static std::string kit(const char* stem, unsigned k, const char* suffix = "") {
    return stem + std::to_string(k) + suffix;
  }
  FrameSource source;
  RecordingSink sink;
};

// Sample n of channel c is (100c + n, -(100c + n)).
std::vector<Sgl::Float> Ramp(unsigned channels, unsigned samples) {
  // The values rise by 1 per sample, so linear interpolation gives back the fractional sample
  // index. A symbol taken at 2.5 reads 2.5 on channel 0 and 102.5 on channel 1, which lets the
  // tests read the sampling instant off the value. Each sample forms one frame with its channels
  // side by side.
  std::vector<Sgl::Float> x;
  for (unsigned n = 0; n < samples; ++n)
    for (unsigned c = 0; c < channels; ++c) {
      x.push_back(static_cast<Sgl::Float>(100 * c + n));
      x.push_back(-static_cast<Sgl::Float>(100 * c + n));
    }
  return x;
}

struct IndexCase {
  const char* name;
  float period;
  unsigned channels;
  bool oqpsk;
  std::vector<double> symbols;  // symbol samples of channel 0 (real part)
  std::vector<int> instants;    // input sample in whose instant each one leaves
};

class GardnerIndices : public BlocksTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(GardnerIndices, ZeroLoopGainKeepsExactIndices) {
  const IndexCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  const Opt options = c.oqpsk ? Opt::OQPSK : Opt::none;
  // The input clock is given only for OQPSK; the other cases pass null for both clocks, so the
  // block must work from its inputs alone.
  Sgl::u::GardnerSampling g(c.oqpsk ? master : nullptr, nullptr, c.period, 0.0f, 1.0f, c.channels,
                            options);
  const unsigned samples = 24;
  GardnerRig rig(g, master, c.channels, Ramp(c.channels, samples));
  std::vector<int> instants;
  for (unsigned n = 0; n < samples; ++n) {
    // The clock is stepped one cycle at a time, and growth of the arrival list marks the input
    // sample in which a symbol left. However many lines arrive in that cycle, it is noted once.
    const size_t before = rig.sink.arrivals().size();
    Sgl::Clock::Execute(master, 1);
    if (rig.sink.arrivals().size() != before) instants.push_back(static_cast<int>(n));
  }
  EXPECT_EQ(instants, c.instants);
  for (unsigned ch = 0; ch < c.channels; ++ch) {
    const std::vector<Sgl::Float> re = rig.sink.Line(2 * ch), im = rig.sink.Line(2 * ch + 1);
    ASSERT_EQ(re.size(), c.symbols.size());
    for (size_t i = 0; i < re.size(); ++i) {
      EXPECT_FLOAT_EQ(re[i], c.symbols[i] + 100 * ch) << i;
      EXPECT_FLOAT_EQ(im[i], -(c.symbols[i] + 100 * ch)) << i;
    }
  }
  EXPECT_FLOAT_EQ(g.GetSamplingPeriod(), c.oqpsk ? 2 * c.period : c.period);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The first symbol lies half a period in: at 2 for period 4, at 2.5 for period 5. A fractional
// instant needs the next sample for interpolation, so 2.5 leaves with sample 3. OQPSK doubles the
// given period of 4 to 8, which puts the symbols at 4, 12 and 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, GardnerIndices,
    ::testing::Values(
        IndexCase{"period_4", 4, 1, false, {2, 6, 10, 14, 18, 22}, {2, 6, 10, 14, 18, 22}},
        IndexCase{"period_5", 5, 1, false, {2.5, 7.5, 12.5, 17.5, 22.5}, {3, 8, 13, 18, 23}},
        IndexCase{"period_4_oqpsk", 4, 1, true, {4, 12, 20}, {4, 12, 20}},
        IndexCase{"three_channels", 4, 3, false, {2, 6, 10, 14, 18, 22}, {2, 6, 10, 14, 18, 22}}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

// Without an output clock: per input sample "offset" at its first line, the symbol when it
// completes one, "act" after its last line.
TEST_F(BlocksTest, GardnerActivationAndOffsetLines) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::GardnerSampling g(master, nullptr, 4.0f, 0.0f, 1.0f, 1,
                            Opt::use_activation_signal | Opt::use_delay_output);
  EXPECT_EQ(g.Output("act").Outputs, std::vector<unsigned>({2}));
  EXPECT_EQ(g.Output("offset").Outputs, std::vector<unsigned>({3}));
  EXPECT_EQ(g.Convert2ClockTrigger(), nullptr);
  GardnerRig rig(g, master, 1, Ramp(1, 10));
  Sgl::Clock::Execute(master, 10);
  // With period 4 the symbols fall on samples 2 and 6, and "act" carries 0 on the others. "offset"
  // is the sample's distance from a symbol instant: -2 at sample 0, 2 at sample 4, then -1 at
  // sample 5, where it refers to the symbol at 6.
  EXPECT_EQ(rig.sink.Line(2), Floats({0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(rig.sink.Line(3), Floats({-2, -1, 0, 1, 2, -1, 0, 1, 2, -1}));
  // Sample 2: offset, the symbol, act.
  const auto arrivals = rig.sink.arrivals();
  // Samples 0 and 1 leave two arrivals each, offset and act, so sample 2 starts at index 4; its
  // two symbol lines bring it to four arrivals.
  const std::vector<std::pair<unsigned, Sgl::Float>> at2(arrivals.begin() + 4,
                                                         arrivals.begin() + 8);
  EXPECT_EQ(at2, (std::vector<std::pair<unsigned, Sgl::Float>>{{3, 0}, {0, 2}, {1, -2}, {2, 1}}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The triggered output clock runs one cycle per symbol, inside the input instant that
// completed it, and carries the same symbols.
TEST_F(BlocksTest, GardnerTriggeredOutputClock) {
  // Both are master clocks, with neither derived from the other. The test executes just the input
  // clock, so the output clock's cycles must come from the block's trigger.
  Sgl::Clock_ptr in_clock = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr out_clock = Sgl::Clock::CreateMasterClock();
  Sgl::u::GardnerSampling g(
      in_clock, out_clock, 5.0f, 0.0f, 1.0f, 2,
      Opt::activate_output_clock | Opt::use_activation_signal | Opt::use_delay_output);
  EXPECT_EQ(g.Convert2ClockTrigger(), static_cast<Sgl::Clock_trigger_ptr>(&g));
  for (unsigned line = 0; line < g.GetNoOfOutputs(); ++line)
    EXPECT_EQ(g.GetOutputClock(line), out_clock);
  GardnerRig rig(g, in_clock, 2, Ramp(2, 14));
  std::vector<int> instants;
  for (unsigned n = 0; n < 14; ++n) {
    const size_t before = rig.sink.arrivals().size();
    EXPECT_EQ(Sgl::Clock::Execute(in_clock, 1), 0u);
    if (rig.sink.arrivals().size() != before) instants.push_back(static_cast<int>(n));
  }
  EXPECT_EQ(instants, std::vector<int>({3, 8, 13}));
  EXPECT_EQ(rig.sink.Line(0), Floats({2.5, 7.5, 12.5}));
  EXPECT_EQ(rig.sink.Line(3), Floats({-102.5, -107.5, -112.5}));
  // A triggered cycle happens only for a symbol, so "act" is 1 in each one, whereas without an
  // output clock the line also carries zeros.
  EXPECT_EQ(rig.sink.Line(4), Floats({1, 1, 1}));
  EXPECT_EQ(rig.sink.Line(5), Floats({0.5, 0.5, 0.5}));  // offset at the start of samples 3, 8, 13
  // offset, act, then the channels.
  EXPECT_EQ(rig.sink.arrivals()[0].first, 5u);
  EXPECT_EQ(rig.sink.arrivals()[1].first, 4u);
  EXPECT_EQ(rig.sink.arrivals()[2].first, 0u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BlocksTest, GardnerOutputRoutineWaitsForASymbol) {
  Sgl::Clock_ptr in_clock = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr out_clock = Sgl::Clock::GetClock(in_clock, 1, 4);
  Sgl::u::GardnerSampling g(in_clock, out_clock, 4.0f, 0.0f, 1.0f, 1, Opt::none);
  Sgl::Source_ptr as_source = &g;
  // No input has arrived yet, so no symbol is waiting and the routine must answer false.
  EXPECT_FALSE(g.OutputExecute_ptr(as_source, out_clock));
  EXPECT_EQ(g.GetOutputClock(0), out_clock);
}

// Each channel's share of a correction is clipped; the sum reaches N times the limit.
TEST_F(BlocksTest, GardnerClipsEachChannelsCorrection) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The error 0.25 * 10 * (10 + 10) = 50 is far beyond the limit of 0.1 in both channels. Each
  // then contributes the same clipped 1.8, and the expected period is 3.6 + 0.36 = 3.96, down from
  // 4.
  Sgl::u::GardnerSampling g(4.0f, 1.0f, 0.1f, 2);
  // y0 = sample 0, y1 = sample 2, y2 = sample 4; both channels give e = 0.25 * 10 * 20.
  GardnerRig rig(g, master, 2,
                 Floats({10, 0, 10, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, -10, 0, -10, 0}));
  Sgl::Clock::Execute(master, 5);
  EXPECT_FLOAT_EQ(g.GetSamplingPeriod(), 0.9f * 4.0f + 0.1f * (1.8f + 1.8f));
}

struct RefusedGardner {
  const char* name;
  bool input_clock, output_clock;
  unsigned channels;
  const char* error;
};

class GardnerRefused : public BlocksTest, public ::testing::WithParamInterface<RefusedGardner> {};

TEST_P(GardnerRefused, LogsAndStaysHarmless) {
  const RefusedGardner& c = GetParam();
  Sgl::Clock_ptr a = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Sgl::Clock::CreateMasterClock();
  Sgl::u::GardnerSampling g(c.input_clock ? a : nullptr, c.output_clock ? b : nullptr, 4.0f, 0.0f,
                            1.0f, c.channels,
                            Opt::activate_output_clock | Opt::use_activation_signal);
  EXPECT_TRUE(log_.HasError("Sgl::u::GardnerSampling::Init", c.error)) << log_.Dump();
  EXPECT_EQ(g.Convert2ClockTrigger(), nullptr);
  // Without channels the block has no ports, so there is nothing to wire.
  if (c.channels == 0) {
    EXPECT_EQ(g.GetNoOfInputs(), 0u);
    EXPECT_EQ(g.GetNoOfOutputs(), 0u);
    return;
  }
  // The plain routine still delivers the symbols from the input instants.
  EXPECT_EQ(g.GetNoOfOutputs(), 3u);
  FrameSource source(a, 2, Ramp(1, 8));
  RecordingSink sink(2);
  ASSERT_TRUE(source.Output("out") >> g.Input("in"));
  ASSERT_TRUE(g.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(a, 8);
  // The ramp has 8 samples and the period is 4, so symbols are due at 2 and 6. They are compared
  // only where the output clock is missing; with one given, nothing is asserted about what
  // arrives.
  if (!c.output_clock) {
    EXPECT_EQ(sink.Line(0), Floats({2, 6}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GardnerRefused,
    ::testing::Values(
        RefusedGardner{"no_output_clock", true, false, 1,
                       "Can't activate output clock: InputClock or OutputClock is NULL"},
        RefusedGardner{"no_input_clock", false, true, 1,
                       "Can't activate output clock: InputClock or OutputClock is NULL"},
        RefusedGardner{"no_channels", true, true, 0, "NoOfChannels_in must be at least 1"}),
    [](const ::testing::TestParamInfo<RefusedGardner>& info) { return info.param.name; });

// Raised-cosine BPSK, 8 samples per symbol, symbol centres at tau + 8k. The loop starts with
// the wrong phase and must end on the eye centre.
double RaisedCosine(double t) {  // t in symbols, roll-off 0.5
  const double r = 0.5;
  // At t = 1 or -1 the factor 1 - 4 r^2 t^2 is 0, so the general formula would divide by zero. Its
  // limit is returned instead, which is practically 0 for this roll-off. The sinc below treats t =
  // 0 separately for the same reason.
  if (std::fabs(std::fabs(2 * r * t) - 1) < 1e-9)
    return M_PI / 4 * std::sin(M_PI / (2 * r)) / (M_PI / (2 * r));
  const double sinc = t == 0 ? 1 : std::sin(M_PI * t) / (M_PI * t);
  return sinc * std::cos(M_PI * r * t) / (1 - 4 * r * r * t * t);
}

class GardnerBpsk : public BlocksTest, public ::testing::WithParamInterface<double> {};

TEST_P(GardnerBpsk, SettlesOnTheEyeCentre) {
  const double tau = GetParam(), T = 8;
  const unsigned symbols = 600, samples = symbols * 8;
  std::vector<double> bits = sgltest::ToDouble(Noise(symbols, 77));
  for (double& b : bits) b = b > 0 ? 1 : -1;
  std::vector<Sgl::Float> x;
  for (unsigned n = 0; n < samples; ++n) {
    double v = 0;
    // Only the 13 symbols around the sample are summed, since the pulse dies out quickly with
    // distance. For tau = 3.3 and n = 20, k0 is 2 and k runs from -4 to 8, of which 0 to 8 exist.
    const long k0 = static_cast<long>(std::floor((n - tau) / T));
    for (long k = k0 - 6; k <= k0 + 6; ++k)
      if (k >= 0 && k < static_cast<long>(symbols))
        v += bits[k] * RaisedCosine((n - tau - k * T) / T);
    x.push_back(static_cast<Sgl::Float>(v));
    x.push_back(0.0f);
  }
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::GardnerSampling g(master, nullptr, 8.0f, 0.3f, 0.5f, 1,
                            Opt::use_activation_signal | Opt::use_delay_output);
  GardnerRig rig(g, master, 1, x);
  Sgl::Clock::Execute(master, samples);
  const std::vector<Sgl::Float> act = rig.sink.Line(2), offset = rig.sink.Line(3),
                                y = rig.sink.Line(0);
  // "act" must have one value for each input sample, because the loop below uses n as the index
  // into it and into "offset".
  ASSERT_EQ(act.size(), samples);
  // Symbol instant of each output: its sample index less the offset at that sample.
  std::vector<double> phase_error;
  for (unsigned n = 0; n < samples; ++n) {
    if (act[n] != 1.0f) continue;
    // fmod keeps the sign of its first argument, so e lies between -8 and 8, and the two
    // corrections bring it into (-4, 4]. With tau = 3.3 an instant of 9.8 gives 6.5, which becomes
    // -1.5: the symbol was taken 1.5 samples early.
    double e = std::fmod(n - offset[n] - tau, T);
    if (e > T / 2) e -= T;
    if (e <= -T / 2) e += T;
    phase_error.push_back(e);
  }
  ASSERT_GT(phase_error.size(), 500u);
  ASSERT_EQ(y.size(), phase_error.size());
  double mean = 0, worst = 0, level = 0;
  // Judging just the last 100 symbols leaves the loop more than 400 symbols to settle.
  const size_t last = 100;
  for (size_t i = phase_error.size() - last; i < phase_error.size(); ++i) {
    mean += phase_error[i] / last;
    worst = std::max(worst, std::fabs(phase_error[i]));
    level += std::fabs(y[i]) / last;
  }
  EXPECT_LT(std::fabs(mean), 0.25) << "tau " << tau;
  EXPECT_LT(worst, 0.75) << "tau " << tau;
  // At the eye centre the neighbouring pulses are zero, so |y| is the bit's own 1; a mean further
  // from 1 would show sampling beside the centre.
  EXPECT_NEAR(level, 1.0, 0.05) << "tau " << tau;
  EXPECT_NEAR(g.GetSamplingPeriod(), 8.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Offsets, GardnerBpsk, ::testing::Values(3.3, 0.6, 6.75, 7.9),
                         [](const ::testing::TestParamInfo<double>& info) {
                           char digits[32];
                           std::snprintf(digits, sizeof digits, "%g", info.param);
                           std::string name = std::string("offset_") + digits;
                           // Test names may hold only letters, digits and underscores, so 3.3
                           // becomes offset_3_3.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
