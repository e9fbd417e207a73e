// Constant source and cosine pulse source.
#include <cmath>
#include <functional>
#include <memory>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::RecordingSink;

// Runs `cycles` cycles of `clock`'s domain master with `source` feeding a sink.
std::vector<Sgl::Float> Record(Sgl::Source& source, Sgl::Clock_ptr master, uint64_t cycles) {
  // One sink line per source line, so a source with several values per cycle is recorded
  // completely, and callers can compare with values listed cycle by cycle.
  RecordingSink sink(static_cast<unsigned>(source.Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> sink.Input("in"));
  // The run is counted in cycles of the master. A source on a slower clock therefore yields fewer
  // values than `cycles`.
  Sgl::Clock::Execute(master, cycles);
  return sink.All();
}

// One way to construct a constant source. `make` is a factory because the clock it needs is
// created anew inside each test and does not exist yet when the table is written.
struct ConstCase {
  const char* name;
  std::function<std::unique_ptr<Sgl::u::Const>(Sgl::Clock_ptr)> make;
  std::vector<unsigned> out_lines;
  std::vector<Sgl::Float> per_cycle;
};

// Sources for the pointer constructors, which take a count beside the pointer. The count is in
// elements, so two complex values occupy four lines.
Sgl::Float kThree[] = {1, 2, 3};
Sgl::Complex kTwo[] = {Sgl::Complex(1.0f, 2.0f), Sgl::Complex(3.0f, 4.0f)};

class ConstCases : public BlocksTest, public ::testing::WithParamInterface<ConstCase> {};

TEST_P(ConstCases, EmitsEveryCycle) {
  const ConstCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  std::unique_ptr<Sgl::u::Const> source = c.make(master);
  EXPECT_EQ(source->GetName(), "Const");
  EXPECT_EQ(source->Output("out").Outputs, c.out_lines);
  std::vector<Sgl::Float> expected;
  // One copy of the values per cycle: "two_values" expects 1, -1, 1, -1, 1, -1.
  for (int n = 0; n < 3; ++n)
    expected.insert(expected.end(), c.per_cycle.begin(), c.per_cycle.end());
  EXPECT_EQ(Record(*source, master, 3), expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// One row per constructor form. "two_values" and "complex" expect the same lines and values
// although one passes two floats and the other a single complex number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstCases,
    ::testing::Values(
        ConstCase{"real",
                  [](Sgl::Clock_ptr c) { return std::make_unique<Sgl::u::Const>(c, 2.5f); },
                  {0},
                  Floats({2.5})},
        ConstCase{"two_values",
                  [](Sgl::Clock_ptr c) { return std::make_unique<Sgl::u::Const>(c, 1.0f, -1.0f); },
                  {0, 1},
                  Floats({1, -1})},
        ConstCase{"complex",
                  [](Sgl::Clock_ptr c) {
                    return std::make_unique<Sgl::u::Const>(c, Sgl::Complex(1.0f, -1.0f));
                  },
                  {0, 1},
                  Floats({1, -1})},
        ConstCase{"real_vector",
                  [](Sgl::Clock_ptr c) { return std::make_unique<Sgl::u::Const>(c, 3u, kThree); },
                  {0, 1, 2},
                  Floats({1, 2, 3})},
        ConstCase{"complex_vector",
                  [](Sgl::Clock_ptr c) { return std::make_unique<Sgl::u::Const>(c, 2u, kTwo); },
                  {0, 1, 2, 3},
                  Floats({1, 2, 3, 4})}),
    [](const ::testing::TestParamInfo<ConstCase>& info) { return info.param.name; });

TEST_F(BlocksTest, ConstPortsClockAndNullValues) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Const real(master, 2.5f);
  EXPECT_EQ(real.Output("out.re").Outputs, std::vector<unsigned>({0}));
  Sgl::u::Const vec(master, 2u, kTwo);
  EXPECT_EQ(vec.Output("out2").Outputs, std::vector<unsigned>({2, 3}));
  EXPECT_EQ(vec.Output("out1.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_EQ(vec.GetOutputClock(3), master);

  // The cast selects the real-valued constructor, since a bare nullptr would fit the complex
  // pointer as well. The count of 2 still sets the number of lines, and the run below gets a zero
  // on each.
  Sgl::u::Const missing(master, 2u, static_cast<Sgl::Float_ptr>(nullptr));
  EXPECT_TRUE(log_.HasError("Sgl::u::Const::Const", "values == NULL"));
  EXPECT_EQ(Record(missing, master, 1), Floats({0, 0}));
}

// On a clock with M = 2 the source emits in every second instant of the master clock.
TEST_F(BlocksTest, ConstFollowsItsOwnClock) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr half = Sgl::Clock::GetClock(master, 1, 2);
  Sgl::u::Const source(half, 1.0f);
  EXPECT_EQ(Record(source, master, 6).size(), 3u);
}

// One pulse with its run length. N0 is the first active index and N1 the first one after the
// pulse; N1 <= N0 means that the pulse has no end, and period 0 that the index does not wrap.
// `setup`, where given, must leave the pulse endless and without a period, because the test
// computes its expectation that way.
struct PulseCase {
  const char* name;
  bool complex;
  Sgl::Float A, alfa, omega, phase;
  unsigned long N0, N1, period;
  std::function<void(Sgl::u::COSpulse&)> setup;
  size_t samples;
};

class PulseCases : public BlocksTest, public ::testing::WithParamInterface<PulseCase> {};

// Against the formula in double precision: A e^{alfa n} cos(omega n + phase) (and sin) inside
// the window of the (periodically wrapped) index.
TEST_P(PulseCases, MatchesFormula) {
  const PulseCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::COSpulse pulse(master, c.complex, c.A, c.alfa, c.omega, c.phase, c.N0, c.N1, c.period);
  uint64_t N1 = c.N1, period = c.period;
  // The setters have overridden the constructor's window, so the formula must follow: N1 = N0
  // selects the endless branch of `inside` below.
  if (c.setup) {
    c.setup(pulse);
    N1 = c.N0;  // every setup here makes the pulse endless
    period = 0;
  }
  const std::vector<Sgl::Float> y = Record(pulse, master, c.samples);
  // An ASSERT, because the loop indexes `y` up to this size.
  ASSERT_EQ(y.size(), c.samples * (c.complex ? 2 : 1));
  for (size_t s = 0; s < c.samples; ++s) {
    // With N0 = 2, N1 = 5 and period 6, sample 8 has index 2 again, so the pulse covers samples 2
    // to 4 and 8 to 10.
    const uint64_t n = period ? s % period : s;
    const bool inside = n >= c.N0 && (N1 <= c.N0 || n < N1);
    // Damping and phase count from index 0, not from N0. In "damped_absolute_index" the first
    // active sample, n = 4, has the magnitude 2 e^-0.4, about 1.34, and the argument 0.3 * 4 + 0.2
    // = 1.4.
    const double mag = inside ? c.A * std::exp(c.alfa * static_cast<double>(n)) : 0.0;
    const double arg = c.omega * static_cast<double>(n) + c.phase;
    const size_t stride = c.complex ? 2 : 1;
    EXPECT_NEAR(y[s * stride], mag * std::cos(arg), 1e-5) << "sample " << s;
    if (c.complex) {
      EXPECT_NEAR(y[s * stride + 1], mag * std::sin(arg), 1e-5) << "sample " << s;
    }
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// A quarter turn per sample gives the pairs (1, 0), (0, 1), (-1, 0), (0, -1). Starting at N0 = 1
// replaces the first pair by zeros but does not shift the rest.
const Sgl::Float kQuarter = Sgl::M_PI_2_f;

// With period 5 the index runs from 0 to 4 and does not reach N0 = 5, so
// "period_inside_N0_all_zero" stays silent.
INSTANTIATE_TEST_SUITE_P(
    Cases, PulseCases,
    ::testing::Values(
        PulseCase{"window_2_5", false, 1, 0, 0, 0, 2, 5, 0, nullptr, 9},
        PulseCase{"window_repeats", false, 1, 0, 0, 0, 2, 5, 6, nullptr, 14},
        PulseCase{"endless_from_N0", false, 1, 0, 0, 0, 3, 3, 0, nullptr, 8},
        PulseCase{"complex_quarter_turns", true, 1, 0, kQuarter, 0, 0, 0, 0, nullptr, 8},
        PulseCase{"complex_starts_late", true, 1, 0, kQuarter, 0, 1, 0, 0, nullptr, 4},
        PulseCase{"damped_absolute_index", false, 2, -0.1f, 0.3f, 0.2f, 4, 20, 0, nullptr, 24},
        PulseCase{"period_inside_N0_all_zero", false, 1, 0, 0, 0, 5, 9, 5, nullptr, 12},
        PulseCase{"pulse_length_0_endless", false, 1, 0, 0, 0, 2, 4, 0,
                  [](Sgl::u::COSpulse& p) { p.SetPulseLength(0); }, 8},
        PulseCase{"negative_length_endless", false, 1, 0, 0, 0, 2, 4, 7,
                  [](Sgl::u::COSpulse& p) {
                    p.SetPulseLength(-3);
                    // Clears the constructor's period of 7. If it stayed, samples 7 and 8 would
                    // wrap to indices 0 and 1, before N0 = 2, and be zero.
                    p.SetPulsePeriod(0);
                  },
                  12}),
    [](const ::testing::TestParamInfo<PulseCase>& info) { return info.param.name; });

TEST_F(BlocksTest, PulseSettersAndPorts) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::COSpulse pulse(master, 1.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  EXPECT_EQ(pulse.GetName(), "COSpulse");
  EXPECT_EQ(pulse.Output("out.re").Outputs, std::vector<unsigned>({0}));
  pulse.SetAmplitude(3.0f);
  // The length is relative to N0 = 0, so indices 0 and 1 are active; with the period of 3 set
  // next, each third sample is zero.
  pulse.SetPulseLength(2);  // N1 = N0 + 2
  pulse.SetPulsePeriod(3);
  EXPECT_EQ(Record(pulse, master, 6), Floats({3, 3, 0, 3, 3, 0}));
  pulse.SetAngularFrequency(Sgl::M_PIx1);
  pulse.SetPulseLength(0);
  pulse.SetPulsePeriod(0);
  Sgl::u::COSpulse complex(master, true, 1.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  EXPECT_EQ(complex.Output("out").Outputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(complex.Output("out.im").Outputs, std::vector<unsigned>({1}));
}

}  // namespace
