// DDS oscillator and digitally controlled oscillator, against float32 step-by-step references.
#include <cmath>
#include <cstdio>
#include <limits>

#include "drive_util.h"

namespace {

using sgltest::BlocksTest;
using sgltest::Floats;
using sgltest::FrameSource;
using sgltest::Lines;
using sgltest::RecordingSink;

// Exact decimal form of a float for the reference scripts.
std::string Arg(Sgl::Float v) {
  // The longest results look like -1.23456789e-38, 15 characters and the terminator, so 32 bytes
  // leave room to spare.
  char text[32];
  // Nine significant digits are enough to restore any float32 exactly, so the script starts from
  // the same value as the block. Fewer digits could shift the phase a little and show up as a
  // false difference.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// ---------------------------------------------------------------------------------------------
// DDScos

struct DdsCase {
  const char* name;
  bool complex;
  bool with_inputs;  // "puls" fed per cycle, "ampl" and "phase" constant
  // omega is the phase advance per sample in radians and phase is the offset in radians. n is the
  // number of samples.
  Sgl::Float A, omega, phase;
  size_t n;
  double omega_noise;  // with inputs: amplitude of the noise added to omega per cycle
};

class DdsReference : public BlocksTest, public ::testing::WithParamInterface<DdsCase> {};

TEST_P(DdsReference, FollowsTheFloatAccumulator) {
  const DdsCase& c = GetParam();
  // The frequency is always expanded to one value per sample, even when it is constant. The same
  // vector feeds the "puls" input and the reference, so both see identical float values.
  std::vector<Sgl::Float> omega(c.n, c.omega);
  if (c.omega_noise != 0) {
    const std::vector<Sgl::Float> noise = sgltest::Noise(c.n, 3);
    for (size_t i = 0; i < c.n; ++i)
      omega[i] = c.omega + static_cast<Sgl::Float>(c.omega_noise) * noise[i];
  }
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  std::unique_ptr<Sgl::u::DDScos> dds;
  // The source is declared outside the branch because it has to live until Execute has run; one
  // local to the branch would be destroyed while still connected to the oscillator.
  std::unique_ptr<FrameSource> puls;
  if (c.with_inputs) {
    dds = std::make_unique<Sgl::u::DDScos>(master, c.complex);
    // The block waits for all of its inputs, so amplitude and phase are fixed here and only "puls"
    // arrives per cycle.
    ASSERT_TRUE(dds->SetConstInput("ampl", c.A));
    ASSERT_TRUE(dds->SetConstInput("phase", c.phase));
    puls = std::make_unique<FrameSource>(master, 1, omega);
    ASSERT_TRUE(puls->Output("out") >> dds->Input("puls"));
  } else if (c.complex) {
    dds = std::make_unique<Sgl::u::DDScos>(master, true, c.A, c.omega, c.phase);
  } else {
    dds = std::make_unique<Sgl::u::DDScos>(master, c.A, c.omega, c.phase);
  }
  RecordingSink sink(c.complex ? 2 : 1);
  ASSERT_TRUE(dds->Output("out") >> sink.Input("in"));
  EXPECT_EQ(Sgl::Clock::Execute(master, c.n), 0u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  const std::vector<double> ref = sgltest::RunOracle("oscillators.py", {sgltest::ToDouble(omega)},
                                                     {"dds", Arg(c.A), Arg(c.phase)});
  // The reference returns all n cosine values followed by all n sine values, for real cases too. A
  // real oscillator is then compared with the first half only.
  ASSERT_EQ(ref.size(), 2 * c.n);
  const std::vector<double> cos_ref(ref.begin(), ref.begin() + c.n);
  const std::vector<double> sin_ref(ref.begin() + c.n, ref.end());
  sgltest::ExpectNear(cos_ref, sink.Line(0), 2e-6, std::string(c.name) + " cos");
  if (c.complex) {
    sgltest::ExpectNear(sin_ref, sink.Line(1), 2e-6, std::string(c.name) + " sin");
    // Line 0 goes out before line 1 in every cycle.
    for (size_t i = 0; i < sink.arrivals().size(); ++i) EXPECT_EQ(sink.arrivals()[i].first, i % 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DdsReference,
    ::testing::Values(DdsCase{"real_tone", false, false, 0.7f, 0.1f, 0.3f, 5000, 0},
                      DdsCase{"complex_negative_frequency", true, false, 1.0f, -0.37f, 0.0f, 5000,
                              0},
                      DdsCase{"complex_fast", true, false, 2.0f, 3.0f, -1.0f, 1000, 0},
                      DdsCase{"fm_real", false, true, 0.05f, 0.2f, 0.0f, 2000, 0.1},
                      DdsCase{"fm_complex_with_phase", true, true, 1.0f, -0.5f, 0.4f, 2000, 0.3}),
    [](const ::testing::TestParamInfo<DdsCase>& info) { return info.param.name; });

// These cases need no reference script: the expected samples are written out and must match bit
// for bit.
struct DdsExactCase {
  const char* name;
  Sgl::Float omega, phase;
  std::vector<Sgl::Float> expected;
};

class DdsExact : public BlocksTest, public ::testing::WithParamInterface<DdsExactCase> {};

TEST_P(DdsExact, Samples) {
  const DdsExactCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::DDScos dds(master, 1.0f, c.omega, c.phase);
  RecordingSink sink(1);
  ASSERT_TRUE(dds.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, c.expected.size());
  EXPECT_EQ(sink.All(), c.expected);
}

// Pi rounded to float32. Divided by M_PIx2 it is a step of half a cycle, which binary floats
// represent exactly, so the accumulator does not drift.
const Sgl::Float kPi = 3.14159274f;

// In the first case 0 + 0.5 wraps to -0.5, and -0.5 + 0.5 returns to 0, so the cosine alternates
// between 1 and -1. In the second, the expected value divides and multiplies by M_PIx2 as the
// phase does on its way through the block; plain cos(1) could differ in the last bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DdsExact,
    ::testing::Values(
        // Accumulator 0, -0.5, 0, -0.5, ...
        DdsExactCase{"half_cycle_alternates", kPi, 0, Floats({1, -1, 1, -1, 1})},
        DdsExactCase{"zero_frequency_holds_phase", 0, 1.0f,
                     std::vector<Sgl::Float>(4, std::cos(1.0f / Sgl::M_PIx2 * Sgl::M_PIx2))}),
    [](const ::testing::TestParamInfo<DdsExactCase>& info) { return info.param.name; });

// The new frequency takes effect from the next sample, without a phase jump.
TEST_F(BlocksTest, DdsSetAngularFrequencyKeepsThePhase) {
  const Sgl::Float w1 = 0.3f, w2 = -1.1f;
  const size_t n1 = 300, n2 = 500;
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::DDScos dds(master, false, 1.5f, w1, 0.2f);
  RecordingSink sink(1);
  ASSERT_TRUE(dds.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, n1);
  // Both setters are called between two runs on the same clock. The second Execute carries on from
  // the state the first one left, so sample 300 is the first to be affected.
  dds.SetAngularFrequency(w2);
  dds.SetAmplitude(0.5f);
  Sgl::Clock::Execute(master, n2);
  // The reference covers both runs as one sequence of 800 steps, 300 at w1 and then 500 at w2. A
  // phase that restarted or jumped at the change would differ from it for the rest of the run.
  std::vector<double> omega(n1, w1);
  omega.insert(omega.end(), n2, w2);
  const std::vector<double> ref =
      sgltest::RunOracle("oscillators.py", {omega}, {"dds", Arg(1.0f), Arg(0.2f)});
  ASSERT_EQ(ref.size(), 2 * (n1 + n2));
  std::vector<double> expected(ref.begin(), ref.begin() + n1 + n2);
  // The script was run with amplitude 1, so the amplitude change is applied here: 1.5 for the
  // first 300 samples and 0.5 after that.
  for (size_t i = 0; i < expected.size(); ++i) expected[i] *= i < n1 ? 1.5 : 0.5;
  sgltest::ExpectNear(expected, sink.All(), 3e-6, "frequency change");
  // With fixed parameters both setters succeed silently, so the log must be entirely empty and not
  // merely free of errors.
  EXPECT_EQ(log_.lines().size(), 0u) << log_.Dump();
}

TEST_F(BlocksTest, DdsWithInputsRefusesSettersAndWaitsForInputs) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::DDScos dds(master, true);
  EXPECT_EQ(dds.GetName(), "DDScos");
  // These line numbers, 0 for amplitude, 1 for frequency and 2 for phase, are the ones used in the
  // direct Execute_ptr calls further down.
  EXPECT_EQ(dds.Input("ampl").Inputs, Lines({0}));
  EXPECT_EQ(dds.Input("puls").Inputs, Lines({1}));
  EXPECT_EQ(dds.Input("phase").Inputs, Lines({2}));
  EXPECT_EQ(dds.Output("out").Outputs, Lines({0, 1}));
  EXPECT_EQ(dds.GetOutputClock(1), master);
  dds.SetAngularFrequency(1.0f);
  dds.SetAmplitude(2.0f);
  EXPECT_TRUE(log_.Has("Sgl::u::DDScos::SetAngularFrequency",
                       "Cannot change frequency - associated with input"));
  EXPECT_TRUE(
      log_.Has("Sgl::u::DDScos::SetAmplitude", "Cannot change amplitude - associated with input"));
  // The refused setters leave messages in the log, but these do not count as errors.
  EXPECT_EQ(log_.ErrorCount(), 0u);
  // Polled before its inputs: not ready, nothing emitted.
  RecordingSink sink(2);
  ASSERT_TRUE(dds.Output("out") >> sink.Input("in"));
  // The routine is called directly in place of the clock, so the test decides exactly when the
  // block is polled. False means it has nothing to emit yet.
  EXPECT_FALSE(dds.OutputExecute_ptr(&dds, master));
  dds.Execute_ptr(&dds, 0, 3.0f, nullptr);
  dds.Execute_ptr(&dds, 2, 0.0f, nullptr);
  EXPECT_FALSE(dds.OutputExecute_ptr(&dds, master));
  dds.Execute_ptr(&dds, 1, 0.0f, nullptr);
  EXPECT_TRUE(dds.OutputExecute_ptr(&dds, master));
  EXPECT_EQ(sink.All(), Floats({3, 0}));
  EXPECT_TRUE(sink.arrivals().size() == 2);
}

// With every parameter constant the block emits on each poll, nothing connected to it.
TEST_F(BlocksTest, DdsAllInputsConstant) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::DDScos dds(master);
  // A frequency of 0 leaves the accumulator where it is, so each of the three polls gives 2·cos(0)
  // = 2.
  ASSERT_TRUE(dds.SetConstInput("puls", 0.0f));
  ASSERT_TRUE(dds.SetConstInput("ampl", 2.0f));
  ASSERT_TRUE(dds.SetConstInput("phase", 0.0f));
  RecordingSink sink(1);
  ASSERT_TRUE(dds.Output("out") >> sink.Input("in"));
  EXPECT_EQ(Sgl::Clock::Execute(master, 3), 0u);
  EXPECT_EQ(sink.All(), Floats({2, 2, 2}));
}

TEST_F(BlocksTest, DdsLayoutAndNullClock) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::DDScos real(master, 1, 0, 0);
  // The constructor with fixed parameters creates no input lines, which is why a constant for
  // "ampl" is refused below.
  EXPECT_EQ(real.GetNoOfInputs(), 0u);
  EXPECT_EQ(real.Output("out.re").Outputs, Lines({0}));
  EXPECT_TRUE(real.Output("out.im").is_null());
  EXPECT_FALSE(real.SetConstInput("ampl", 1.0f));
  // The error comes from the base class that registers the clock, so its source name is not that
  // of the oscillator. The object is still constructed, just without an output clock.
  Sgl::u::DDScos orphan(nullptr, 1, 0, 0);
  EXPECT_TRUE(log_.HasError("Sgl::Source::RegisterOutputClock", "NULL clock")) << log_.Dump();
  EXPECT_EQ(orphan.GetOutputClock(0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// DCO

struct DcoCase {
  const char* name;
  // wo is the centre frequency and d_wo the largest deviation from it, both in radians per sample.
  // Cases that need an unlimited register pass a negative d_wo, while 0 pins the frequency to the
  // centre.
  Sgl::Float wo, d_wo, freq_alfa, phase_alfa;
  std::vector<Sgl::Float> freq_err, phase_err;  // empty: generated noise of the given length
  size_t n;
};

class DcoReference : public BlocksTest, public ::testing::WithParamInterface<DcoCase> {};

TEST_P(DcoReference, FollowsTheFloatRegisters) {
  const DcoCase& c = GetParam();
  // Copies are taken because an empty list is replaced by noise. Both lists must end up equally
  // long, since the loop below indexes pe by the length of fe; n counts only when a list is
  // generated.
  std::vector<Sgl::Float> fe = c.freq_err, pe = c.phase_err;
  if (fe.empty()) fe = sgltest::Noise(c.n, 21);
  if (pe.empty()) pe = sgltest::Noise(c.n, 22);
  std::vector<Sgl::Float> frames;
  for (size_t i = 0; i < fe.size(); ++i) {
    frames.push_back(fe[i]);
    frames.push_back(pe[i]);
  }
  // The last argument adds the third output line, "freq", which the sink connects to below.
  Sgl::u::DCO dco(c.wo, c.d_wo, c.freq_alfa, c.phase_alfa, true);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, 2, frames, true);
  RecordingSink sink(3);
  ASSERT_TRUE(source.Output("out1") >> dco.Input("in.freq_err"));
  ASSERT_TRUE(source.Output("out2") >> dco.Input("in.phase_err"));
  ASSERT_TRUE(dco.Output("out.re") >> sink.Input("in1"));
  ASSERT_TRUE(dco.Output("out.im") >> sink.Input("in2"));
  ASSERT_TRUE(dco.Output("freq") >> sink.Input("in3"));
  Sgl::Clock::Execute(master, fe.size());
  const std::vector<double> ref =
      sgltest::RunOracle("oscillators.py", {sgltest::ToDouble(fe), sgltest::ToDouble(pe)},
                         {"dco", Arg(c.wo), Arg(c.d_wo), Arg(c.freq_alfa), Arg(c.phase_alfa)});
  const size_t n = fe.size();
  // The reference comes in three blocks of n values: cosine, sine and frequency.
  ASSERT_EQ(ref.size(), 3 * n);
  sgltest::ExpectNear({ref.begin(), ref.begin() + n}, sink.Line(0), 2e-6, "cos");
  sgltest::ExpectNear({ref.begin() + n, ref.begin() + 2 * n}, sink.Line(1), 2e-6, "sin");
  // The frequency line has zero tolerance and must equal the reference exactly, while the two
  // waveforms are allowed a small rounding difference.
  sgltest::ExpectNear({ref.begin() + 2 * n, ref.end()}, sink.Line(2), 0, "freq");
  // Each step emits real, imaginary, frequency.
  for (size_t i = 0; i < sink.arrivals().size(); ++i) EXPECT_EQ(sink.arrivals()[i].first, i % 3);
}

const Sgl::Float kHalfPi = 1.57079637f;

// The gains are in radians too. In the last case freq_alfa is M_PIx2, so an error of 0.2 moves the
// register by 0.2 cycles, and d_wo limits it to 0.1 cycles. Limiting before wrapping would leave
// it at +0.1 after the second error instead of -0.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DcoReference,
    ::testing::Values(
        DcoCase{"quarter_cycle_zero_errors", kHalfPi, 0.1f, 1, 1, Floats({0, 0, 0, 0, 0, 0}),
                Floats({0, 0, 0, 0, 0, 0}), 0},
        DcoCase{"pilot_loop_gains", 0.3f, 0.05f, -1.0f / 1000, -1.0f / 20000, {}, {}, 3000},
        DcoCase{"strong_gains_unlimited", -2.0f, -1.0f, 0.8f, 0.4f, {}, {}, 3000},
        DcoCase{"held_at_centre", 1.0f, 0.0f, 0.5f, 0.5f, {}, {}, 500},
        // Register 0.2 -> limited to 0.1; then 0.1 + 0.45 wraps to -0.45 and is limited to -0.1.
        DcoCase{"wraps_before_limiting", 0.0f, 0.1f * Sgl::M_PIx2, Sgl::M_PIx2, 0,
                Floats({0.2, 0.45, 0}), Floats({0, 0, 0}), 0}),
    [](const ::testing::TestParamInfo<DcoCase>& info) { return info.param.name; });

TEST_F(BlocksTest, DcoQuarterCycleAndFrequencyLine) {
  // With both gains at zero the errors have no effect, so the phase advances by exactly the centre
  // frequency, a quarter cycle per step.
  Sgl::u::DCO dco(kHalfPi, -1, 0, 0, false);
  EXPECT_EQ(dco.GetName(), "DCO");
  EXPECT_EQ(dco.GetNoOfOutputs(), 2u);
  EXPECT_TRUE(dco.Output("freq").is_null());
  EXPECT_EQ(dco.Input("in.phase_err").Inputs, Lines({1}));
  EXPECT_TRUE(dco.Input("in").is_null());
  EXPECT_FALSE(dco.SetConstInput("in.freq_err", 0.0f));
  const std::vector<Sgl::Float> y =
      sgltest::Drive(dco, {"in.freq_err", "in.phase_err"}, std::vector<Sgl::Float>(8, 0.0f));
  // Four steps give the pairs (0, 1), (-1, 0), (0, -1), (1, 0). The first pair is already a
  // quarter cycle on, so the phase advances before output, whereas the DDS oscillator emits its
  // starting phase first.
  const std::vector<double> expected{0, 1, -1, 0, 0, -1, 1, 0};
  sgltest::ExpectNear(expected, y, 1e-7, "quarter cycles");

  // fo = 0.4 and a register of about 0.2: the frequency line carries 0.6, GetFrequency -0.4.
  Sgl::u::DCO shifted(0.4f * Sgl::M_PIx2, -1, 0.2f * Sgl::M_PIx2, 0, true);
  // One frame is driven: a frequency error of 1 with gain 0.2·M_PIx2 puts 0.2 in the register.
  // GetFrequency then reduces 0.4 + 0.2 = 0.6 to 0.6 - 1 = -0.4 cycles and multiplies it by its
  // argument.
  sgltest::Drive(shifted, {"in.freq_err", "in.phase_err"}, Floats({1, 0}), "freq");
  EXPECT_NEAR(shifted.GetFrequency(1), -0.4, 1e-6);
  EXPECT_NEAR(shifted.GetFrequency(48000), -0.4 * 48000, 0.1);
}

// The one-step reduction equals the cycle-by-cycle one wherever that ends, and ends for values
// where stepping by one no longer changes anything.
TEST_F(BlocksTest, DcoGetFrequencyReduction) {
  // The reduced range includes -0.5 and excludes 0.5, so 0.5 and 1.5 both become -0.5, while -0.5
  // stays as it is.
  auto stepwise = [](Sgl::Float t) {
    while (t < -0.5f) t += 1;
    while (t >= 0.5f) t -= 1;
    return t;
  };
  // 0.49999997 and -0.50000006 lie just inside and just outside the range, so an error in either
  // comparison would show. 16777216 is 2^24, where the spacing of float32 values grows to 2 and
  // stepping by one reaches its limit.
  for (Sgl::Float cycles : {0.3f, -0.5f, 0.5f, 1.5f, -1.5f, 3.3f, -2.7f, 0.49999997f, -0.50000006f,
                            12345.678f, -98765.43f, 16777216.0f}) {
    Sgl::u::DCO dco(cycles * Sgl::M_PIx2, -1, 0, 0, false);
    // The expected value takes the same multiplication and division as the block's parameter,
    // because that round trip in float need not return exactly `cycles`.
    const Sgl::Float fo = (cycles * Sgl::M_PIx2) / Sgl::M_PIx2;
    EXPECT_EQ(dco.GetFrequency(1), stepwise(fo)) << cycles;
    // The reduction comes before the scaling. Multiplying by 8 is exact in binary, so strict
    // equality still applies.
    EXPECT_EQ(dco.GetFrequency(8), stepwise(fo) * 8) << cycles;
  }
  // A float this large has no fractional part left, so it is a whole number of cycles and reduces
  // to 0. The stepwise loop would never end here, since subtracting 1 changes nothing.
  Sgl::u::DCO huge(1e30f, -1, 0, 0, false);
  EXPECT_EQ(huge.GetFrequency(1), 0.0f);
  // Infinity has no remainder, so the result is NaN rather than an endless loop.
  Sgl::u::DCO infinite(std::numeric_limits<Sgl::Float>::infinity(), -1, 0, 0, false);
  EXPECT_TRUE(std::isnan(infinite.GetFrequency(1)));
}

}  // namespace
