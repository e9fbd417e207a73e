// Farrow interpolator: Lagrange matrices against a direct evaluation of the Lagrange formula
// (same rate and an output clock twice as fast), the worked examples, readiness and the refused
// configurations.
#include <cmath>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using FrameSource = sgltest::PlaybackSource;
using sgltest::Noise;
using sgltest::RecordingSink;

// Lagrange interpolation through x(n), ..., x(n-N+1) at the time eps - c (samples, x(n) at 0),
// c = N/2, as a Farrow matrix: row k holds the polynomial of basis k, highest power first.
std::vector<Sgl::Float_vector> LagrangeMatrix(int N) {
  // With integer c = N/2 and eps in [0, 1), the read time eps - c lies between x(n-c) and
  // x(n-c+1). For N = 4 that is between x(n-2) and x(n-1), the middle interval of the four
  // samples.
  const int c = N / 2;
  std::vector<Sgl::Float_vector> rows;
  for (int k = 0; k < N; ++k) {
    // Starts as the constant 1 and gains one degree for every factor with j != k, so after N - 1
    // factors it holds exactly N coefficients. The reversed copy into the row relies on that
    // length.
    std::vector<double> poly{1.0};  // ascending powers of eps
    for (int j = 0; j < N; ++j) {
      // The basis polynomial has no factor for its own node, and taking it in would divide by j -
      // k = 0.
      if (j == k) continue;
      // (eps + (j - c)) / (j - k)
      std::vector<double> next(poly.size() + 1, 0.0);
      // Multiplying by (eps + (j - c)) / (j - k) adds the constant part at the same power and the
      // eps part one power higher. For N = 2 the results are {0, 1} for k = 0 and {1, -1} for k =
      // 1, which turn into the rows {1, 0} and {-1, 1}.
      for (size_t m = 0; m < poly.size(); ++m) {
        // The double poly[m] is multiplied first, so the integer differences j - c and j - k never
        // meet in an integer division.
        next[m] += poly[m] * (j - c) / (j - k);
        next[m + 1] += poly[m] / (j - k);
      }
      poly = next;
    }
    Sgl::Float_vector row;
    // Turns the ascending powers round to highest first, the order in which the worked examples
    // below write their rows, and narrows to the block's sample type only at this point.
    for (int m = N - 1; m >= 0; --m) row.push_back(static_cast<Sgl::Float>(poly[m]));
    rows.push_back(row);
  }
  return rows;
}

// The product formula at t = eps - c over the history `x` ending at index n (zeros before 0).
double LagrangeAt(const std::vector<double>& x, long n, int N, double eps) {
  // N / 2 is an integer division here as well, so the time shift equals the c of LagrangeMatrix.
  // Sample x(n-j) sits at time -j, hence the factors (t + j) below.
  const double t = eps - N / 2;
  double y = 0;
  for (int k = 0; k < N; ++k) {
    double w = 1;
    for (int j = 0; j < N; ++j)
      if (j != k) w *= (t + j) / (j - k);
    // Weights for samples before index 0 are multiplied by zero, which matches a delay line that
    // starts empty and keeps the index from going negative during the first N - 1 outputs.
    y += w * (n - k >= 0 ? x[n - k] : 0.0);
  }
  return y;
}

struct LagrangeCase {
  const char* name;
  int N;
  bool complex;
  unsigned speedup;  // output cycles per input cycle
};

class FarrowLagrange : public BlocksTest, public ::testing::WithParamInterface<LagrangeCase> {};

TEST_P(FarrowLagrange, MatchesDirectEvaluation) {
  const LagrangeCase& c = GetParam();
  // One eps value is needed per output cycle, so the delay sequence is speedup times as long as
  // the signal counted in samples.
  const size_t inputs = 120, outputs = inputs * c.speedup;
  const unsigned lines = c.complex ? 2 : 1;
  Sgl::Clock_ptr in_clock = Sgl::Clock::CreateMasterClock();
  // At equal rates the block gets the very same clock object for input and output. Otherwise the
  // output clock is derived from the input clock, so that running the input clock drives both.
  Sgl::Clock_ptr out_clock =
      c.speedup == 1 ? in_clock : Sgl::Clock::GetClock(in_clock, c.speedup, 1);
  const std::vector<Sgl::Float> x = Noise(inputs * lines, 31);
  std::vector<Sgl::Float> eps = Noise(outputs, 32);
  // Maps -1 to 0 and 0 to 0.5, which keeps the read time inside the one interval the matrix was
  // built for.
  for (auto& e : eps) e = 0.5f * (e + 1.0f);  // [0, 1)

  Sgl::u::Farrow farrow(c.complex, LagrangeMatrix(c.N), in_clock, out_clock);
  FrameSource signal(in_clock, lines, x);
  FrameSource delays(out_clock, 1, eps);
  RecordingSink sink(lines);
  ASSERT_TRUE(signal.Output("out") >> farrow.Input("in"));
  ASSERT_TRUE(delays.Output("out") >> farrow.Input("eps"));
  ASSERT_TRUE(farrow.Output("out") >> sink.Input("in"));
  EXPECT_EQ(Sgl::Clock::Execute(in_clock, inputs), 0u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  const std::vector<Sgl::Float> y = sink.All();
  ASSERT_EQ(y.size(), outputs * lines);
  // Real and imaginary parts are interpolated separately with the same eps, so each part is picked
  // out of the interleaved noise and checked as a real signal of its own.
  for (unsigned part = 0; part < lines; ++part) {
    std::vector<double> history;
    for (size_t i = part; i < x.size(); i += lines) history.push_back(x[i]);
    for (size_t j = 0; j < outputs; ++j) {
      // The integer division finds the newest input sample for an output. With speedup 2, outputs
      // 0 and 1 both use x(0) and outputs 2 and 3 use x(1), while eps changes with every output.
      const double ref = LagrangeAt(history, static_cast<long>(j / c.speedup), c.N, eps[j]);
      // The reference is computed in double from the product formula, whereas the matrix was
      // narrowed to the sample type, so a small tolerance replaces exact equality.
      ASSERT_NEAR(y[j * lines + part], ref, 2e-5) << "output " << j << " part " << part;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FarrowLagrange,
                         ::testing::Values(LagrangeCase{"linear", 2, false, 1},
                                           LagrangeCase{"cubic", 4, false, 1},
                                           LagrangeCase{"quintic_complex", 6, true, 1},
                                           LagrangeCase{"cubic_twice_as_fast", 4, false, 2},
                                           LagrangeCase{"cubic_complex_three_times", 4, true, 3}),
                         [](const ::testing::TestParamInfo<LagrangeCase>& info) {
                           return info.param.name;
                         });

// Plays one signal sample and one eps per cycle on a single clock; returns the outputs.
std::vector<Sgl::Float> RunSameClock(bool complex, const std::vector<Sgl::Float_vector>& matrix,
                                     const std::vector<Sgl::Float>& x,
                                     const std::vector<Sgl::Float>& eps) {
  // Cycles are counted by eps, so `x` has to supply one value per eps for a real signal and two
  // for a complex one. The connections use EXPECT because the fatal ASSERT macros cannot be used
  // in a function that returns a value.
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  const unsigned lines = complex ? 2 : 1;
  Sgl::u::Farrow farrow(complex, matrix, clock, clock);
  FrameSource signal(clock, lines, x);
  FrameSource delays(clock, 1, eps);
  RecordingSink sink(lines);
  EXPECT_TRUE(signal.Output("out") >> farrow.Input("in"));
  EXPECT_TRUE(delays.Output("out") >> farrow.Input("eps"));
  EXPECT_TRUE(farrow.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(clock, eps.size());
  return sink.All();
}

TEST_F(BlocksTest, FarrowWorkedExamples) {
  // Row 0 weights x(n) by eps and row 1 weights x(n-1) by 1 - eps. With eps = 0.25 the second
  // output is 0.25 * 4 + 0.75 * 2 = 2.5.
  const std::vector<Sgl::Float_vector> linear{{1, 0}, {-1, 1}};
  // x(n-1) = 2, x(n) = 4 at the second cycle.
  EXPECT_EQ(RunSameClock(false, linear, Floats({2, 4}), Floats({0, 0.25})), Floats({0, 2.5}));
  // eps = 0 returns the previous sample and eps = 1 the newest one, so the third output is 8 and
  // not 4. The first output is 0 because nothing came before the sample 2.
  EXPECT_EQ(RunSameClock(false, linear, Floats({2, 4, 8}), Floats({0, 0, 1})), Floats({0, 2, 8}));
  // Parts interpolated independently.
  EXPECT_EQ(RunSameClock(true, linear, Floats({2, -2, 4, -6}), Floats({0, 0.25})),
            Floats({0, 0, 2.5, -3}));
  // P = 1: a plain FIR over the last N samples, eps ignored but required.
  EXPECT_EQ(RunSameClock(false, {{1}, {10}, {100}}, Floats({1, 2, 3}), Floats({7, 7, 7})),
            Floats({1, 12, 123}));
}

TEST_F(BlocksTest, FarrowLayoutAndReadiness) {
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  // A second master clock, unrelated to the block, serves for the call with a clock the block does
  // not know.
  Sgl::Clock_ptr other = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr fast = Sgl::Clock::GetClock(clock, 2, 1);
  Sgl::u::Farrow farrow(true, {{1, 0}, {-1, 1}}, clock, fast);
  EXPECT_EQ(farrow.GetName(), "Farrow");
  EXPECT_EQ(farrow.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(farrow.Input("eps").Inputs, std::vector<unsigned>({2}));
  EXPECT_EQ(farrow.Output("out.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_EQ(farrow.GetOutputClock(0), fast);
  FrameSource signal(clock, 2, Floats({1, 1}));
  FrameSource delays(fast, 1, Floats({0.5}));
  ASSERT_TRUE(signal.Output("out") >> farrow.Input("in"));
  ASSERT_TRUE(delays.Output("out") >> farrow.Input("eps"));
  Sgl::Source_ptr as_source = &farrow;
  // OutputExecute_ptr is called by hand from here on, because a normal run would not ask at these
  // moments. Missing data is an ordinary state: the expected answer is false and nothing is logged
  // as an error.
  farrow.Notify(fast);  // a new output cycle: eps not there yet
  EXPECT_FALSE(farrow.OutputExecute_ptr(as_source, fast));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  // Asking with the input clock, or with a foreign clock below, is a wiring mistake and not a wait
  // for data. Both calls are expected to return true and to leave their own warning.
  EXPECT_TRUE(farrow.OutputExecute_ptr(as_source, clock));
  EXPECT_TRUE(
      log_.HasError("Sgl::u::Farrow::OutputExecute", "WARNING: InputClock not expected !!!"));
  EXPECT_TRUE(farrow.OutputExecute_ptr(as_source, other));
  EXPECT_TRUE(
      log_.HasError("Sgl::u::Farrow::OutputExecute", "WARNING: Unexpected clock called !!!"));
}

struct RefusedFarrow {
  const char* name;
  // A false flag passes a null pointer to the constructor in place of that clock.
  bool input_clock, output_clock;
  std::vector<Sgl::Float_vector> matrix;
  const char* error;
  // True in the table just where both clocks are given and the matrix is at fault: such a block
  // still produces one zero per cycle. Without one of the clocks nothing reaches the sink.
  bool emits_zeros;
};

class FarrowRefused : public BlocksTest, public ::testing::WithParamInterface<RefusedFarrow> {};

TEST_P(FarrowRefused, LogsAndKeepsTheDiagramRunning) {
  const RefusedFarrow& c = GetParam();
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  Sgl::u::Farrow farrow(false, c.matrix, c.input_clock ? clock : nullptr,
                        c.output_clock ? clock : nullptr);
  EXPECT_TRUE(log_.HasError("Sgl::u::Farrow", c.error)) << log_.Dump();
  FrameSource signal(clock, 1, Floats({1, 2, 3}));
  FrameSource delays(clock, 1, Floats({0, 0, 0}));
  RecordingSink sink(1);
  ASSERT_TRUE(signal.Output("out") >> farrow.Input("in"));
  ASSERT_TRUE(delays.Output("out") >> farrow.Input("eps"));
  ASSERT_TRUE(farrow.Output("out") >> sink.Input("in"));
  // Drops the constructor's message so that the last check sees only what the run itself logs.
  log_.clear();
  EXPECT_EQ(Sgl::Clock::Execute(clock, 3), 0u);
  EXPECT_EQ(sink.All(), c.emits_zeros ? Floats({0, 0, 0}) : Floats({}));
  // Only the block without any routine reports the samples it gets.
  EXPECT_EQ(log_.HasError("Sgl::Block::Execute", "WARNING: Block uses DummyExecute"),
            !c.input_clock);
}

// The clock cases use the valid 1 x 1 matrix {{1}}, so the missing clock is their one defect. In
// "empty_first_row" the first row alone makes the matrix count as empty, although the second row
// has a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, FarrowRefused,
    ::testing::Values(
        RefusedFarrow{"no_input_clock",
                      false,
                      true,
                      {{1}},
                      "Undefined InputClock (AutoUpdate not implemented yet)",
                      false},
        RefusedFarrow{"no_output_clock", true, false, {{1}}, "Undefined OutputClock", false},
        RefusedFarrow{"no_rows", true, true, {}, "Empty coefficient matrix", true},
        RefusedFarrow{"empty_first_row", true, true, {{}, {1}}, "Empty coefficient matrix", true},
        RefusedFarrow{"ragged",
                      true,
                      true,
                      {{1, 0}, {1}},
                      "Row 1 of the coefficient matrix has 1 values, row 0 has 2",
                      true}),
    [](const ::testing::TestParamInfo<RefusedFarrow>& info) { return info.param.name; });

}  // namespace
