// Differentiator and accumulators: against numpy.diff / numpy.cumsum / a first-order lowpass on
// generated data, plus preset state and the per-sample emission.
#include <functional>
#include <memory>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "oracle.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::Noise;
using sgltest::PlaybackSource;
using sgltest::RecordingSink;
using sgltest::RunThrough;

// One block setup that is checked against a reference computed in double precision.
struct RunningCase {
  const char* name;
  const char* mode;  // running.py mode
  // Used by the "leaky" mode alone; the other rows leave it at 0.
  double lambda;
  int channels;
  // A complex channel takes two lines, real part first, so two complex channels make four lines.
  bool complex;
};

// The fixture supplies the log, which must hold no errors after the run.
class RunningReference : public BlocksTest, public ::testing::WithParamInterface<RunningCase> {};

// Every line is filtered on its own, so each line is compared with the reference separately.
TEST_P(RunningReference, EveryLineMatches) {
  const RunningCase& c = GetParam();
  // From here on the test counts lines, not channels; source, sink and reference all work on
  // single lines.
  const unsigned lines = c.channels * (c.complex ? 2 : 1);
  const size_t cycles = 120;
  const std::vector<Sgl::Float> x = Noise(cycles * lines, 31);
  std::unique_ptr<Sgl::Block> block;
  // Picks the block by mode. Any mode other than "diff" and "cumsum" ends up in the last branch,
  // so a new mode needs a branch of its own.
  if (std::string(c.mode) == "diff")
    block = std::make_unique<Sgl::u::Differator>(c.channels, c.complex);
  else if (std::string(c.mode) == "cumsum")
    block = std::make_unique<Sgl::u::Accumulator>(c.channels, c.complex);
  else
    block = std::make_unique<Sgl::u::Accumulator>(static_cast<Sgl::Float>(c.lambda), c.channels,
                                                  c.complex);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, lines, x);
  RecordingSink sink(lines);
  std::vector<unsigned> all;
  // The lines are listed in natural order, so line k of the source is line k of the block and of
  // the sink.
  for (unsigned k = 0; k < lines; ++k) all.push_back(k);
  // "in"/"out" name only the first channel; connect every line through a port of its own.
  block->DefineInput("test_all", all);
  block->DefineOutput("test_all", all);
  ASSERT_TRUE(source.Output("out") >> block->Input("test_all"));
  ASSERT_TRUE(block->Output("test_all") >> sink.Input("in"));
  Sgl::Clock::Execute(master, cycles);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  for (unsigned k = 0; k < lines; ++k) {
    std::vector<double> line;
    for (size_t n = 0; n < cycles; ++n) line.push_back(x[n * lines + k]);
    std::vector<std::string> args{c.mode};
    // to_string writes six decimals, enough for 0.9 and 0.5. A factor with more digits would reach
    // the reference rounded and differ from the one in the block.
    if (std::string(c.mode) == "leaky") args.push_back(std::to_string(c.lambda));
    const std::vector<double> ref = sgltest::RunOracle("running.py", {line}, args);
    // The blocks work in single precision, and in a running sum the rounding adds up over the 120
    // cycles, so the comparison has a tolerance.
    EXPECT_TRUE(sgltest::ArraysNear(ref, sink.Line(k), 1e-4))
        << std::string(c.name) + " line " + std::to_string(k);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunningReference,
                         ::testing::Values(RunningCase{"diff_one", "diff", 0, 1, false},
                                           RunningCase{"diff_complex_two", "diff", 0, 2, true},
                                           RunningCase{"cumsum_three", "cumsum", 0, 3, false},
                                           RunningCase{"cumsum_complex", "cumsum", 0, 1, true},
                                           RunningCase{"leaky_0_9", "leaky", 0.9, 2, false},
                                           RunningCase{"leaky_complex_0_5", "leaky", 0.5, 1, true}),
                         [](const ::testing::TestParamInfo<RunningCase>& info) {
                           return info.param.name;
                         });

// One short run with an output worked out by hand.
struct ExactCase {
  const char* name;
  // A factory, so that a row can also preset the state before handing over the block.
  std::function<std::unique_ptr<Sgl::Block>()> make;
  unsigned lines;
  // Small whole numbers are exact in float, which is why these rows can be compared with == where
  // the noise test can't.
  std::vector<Sgl::Float> x, y;
};

class DiffAccExact : public BlocksTest, public ::testing::WithParamInterface<ExactCase> {};

// RunThrough plays x through the block on the given number of lines, and its output must equal y
// exactly.
TEST_P(DiffAccExact, Outputs) {
  const ExactCase& c = GetParam();
  std::unique_ptr<Sgl::Block> block = c.make();
  EXPECT_EQ(RunThrough(*block, c.lines, c.x), c.y);
}

// Both blocks start from zero, so the first output equals the first input. After that 3, 5, 4
// gives the differences 2, -1 and the sums 8, 12. The leaky form y(n) = a*y(n-1) + (1-a)*x(n)
// explains the two edge rows: a = 0 passes the input on, and a = 1 keeps the zero state for good.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffAccExact,
    ::testing::Values(
        ExactCase{"diff_first_equals_input",
                  [] { return std::make_unique<Sgl::u::Differator>(1, false); }, 1,
                  Floats({3, 5, 4}), Floats({3, 2, -1})},
        ExactCase{"sum_first_equals_input",
                  [] { return std::make_unique<Sgl::u::Accumulator>(1, false); }, 1,
                  Floats({3, 5, 4}), Floats({3, 8, 12})},
        ExactCase{"diff_of_ramp_is_constant",
                  [] { return std::make_unique<Sgl::u::Differator>(1, false); }, 1,
                  Floats({1, 2, 3, 4}), Floats({1, 1, 1, 1})},
        ExactCase{"sum_of_constant_is_ramp",
                  [] { return std::make_unique<Sgl::u::Accumulator>(1, false); }, 1,
                  Floats({1, 1, 1, 1}), Floats({1, 2, 3, 4})},
        ExactCase{"leak_0_passes_through",
                  [] { return std::make_unique<Sgl::u::Accumulator>(0.0f, 1, false); }, 1,
                  Floats({3, 5, 4}), Floats({3, 5, 4})},
        ExactCase{"leak_1_emits_zero",
                  [] { return std::make_unique<Sgl::u::Accumulator>(1.0f, 1, false); }, 1,
                  Floats({3, 5, 4}), Floats({0, 0, 0})},
        ExactCase{"diff_preset",
                  [] {
                    auto d = std::make_unique<Sgl::u::Differator>(1, false);
                    // The preset stands for the sample before the first: 3 - 10 = -7, then 5 - 3 =
                    // 2 with the preset gone.
                    d->SetInitialState(10.0f);
                    return d;
                  },
                  1, Floats({3, 5}), Floats({-7, 2})},
        ExactCase{"sum_preset_complex_form_on_complex_input",
                  [] {
                    auto a = std::make_unique<Sgl::u::Accumulator>(1, true);
                    a->SetInitialState(Sgl::Complex(1.0f, 2.0f));
                    return a;
                  },
                  2, Floats({1, 1, 1, 1}), Floats({2, 3, 3, 4})}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

// The first sample of an instant is emitted before the second one arrives.
TEST_F(BlocksTest, DifferatorEmitsEachSampleAtOnce) {
  Sgl::u::Differator diff(2, false);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, 2, Floats({1, 10}), true);
  RecordingSink sink(2);
  ASSERT_TRUE(source.Output("out2") >> diff.Input("in2"));
  ASSERT_TRUE(source.Output("out1") >> diff.Input("in1"));
  ASSERT_TRUE(diff.Output("out1") >> sink.Input("in1"));
  ASSERT_TRUE(diff.Output("out2") >> sink.Input("in2"));
  Sgl::Clock::Execute(master, 1);
  using Arrivals = std::vector<std::pair<unsigned, Sgl::Float>>;
  EXPECT_EQ(sink.arrivals(), (Arrivals{{1, 10}, {0, 1}}));
}

// Covers the three outcomes of a preset: too long is an error and is refused, an exact fit is
// silent, and too short is only reported.
TEST_F(BlocksTest, DiffAccInitialStateMessages) {
  Sgl::u::Differator diff(1, false);
  Sgl::u::Accumulator acc(1, false);
  // A complex value counts as two, but one real channel holds a single state value.
  diff.SetInitialState(Sgl::Complex(1.0f, 2.0f));
  EXPECT_TRUE(log_.HasError("Sgl::u::Differator::SetInitialState",
                            "ABORDING: length(2) > size of internal state(1)"));
  // The two-value form is refused in the same way as a complex number.
  acc.SetInitialState(1.0f, 2.0f);
  EXPECT_TRUE(log_.HasError("Sgl::u::Accumulator::SetInitialState",
                            "ABORTING: length(2) > size of internal state(1)"));
  log_.clear();
  acc.SetInitialState(4.0f);
  // A preset that fits must write nothing at all to the log, not even a notice.
  EXPECT_TRUE(log_.lines().empty()) << log_.Dump();

  Sgl::u::Accumulator two(2, false);
  // One value for two channels: the message appears, but the error count checked below stays at
  // zero.
  two.SetInitialState(Sgl::Float_vector{5.0f});
  EXPECT_TRUE(
      log_.Has("Sgl::u::Accumulator::SetInitialState", "length(1) < size of internal state(2)"));
  EXPECT_EQ(log_.ErrorCount(), 0u);

  // The refused preset left the state at zero; the accepted one applies.
  EXPECT_EQ(RunThrough(diff, 1, Floats({3})), Floats({3}));
  // 4 from the accepted preset plus the input 1. The earlier refused pair 1, 2 has left no trace.
  EXPECT_EQ(RunThrough(acc, 1, Floats({1})), Floats({5}));
}

// Three lines are past the state the blocks hold in themselves: the preset still reaches every
// line, and the lines stay apart.
TEST_F(BlocksTest, DiffAccPresetPastInBlockState) {
  Sgl::u::Differator diff(3, false);
  Sgl::u::Accumulator acc(3, false);
  diff.SetInitialState(Floats({1, 2, 3}));
  acc.SetInitialState(Floats({1, 2, 3}));
  const std::vector<unsigned> all{0, 1, 2};
  // The casts give both list entries one type, which a braced list in a range-for needs. Each
  // block gets ports over all three lines, since "in" and "out" cover only the first channel.
  for (Sgl::Block* block : {static_cast<Sgl::Block*>(&diff), static_cast<Sgl::Block*>(&acc)}) {
    block->DefineInput("test_all", all);
    block->DefineOutput("test_all", all);
  }
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, 3, Floats({10, 20, 30, 40, 50, 60}));
  RecordingSink diff_out(3), acc_out(3);
  // The same source port feeds both blocks, so they see identical samples in one run.
  ASSERT_TRUE(source.Output("out") >> diff.Input("test_all"));
  ASSERT_TRUE(source.Output("out") >> acc.Input("test_all"));
  ASSERT_TRUE(diff.Output("test_all") >> diff_out.Input("in"));
  ASSERT_TRUE(acc.Output("test_all") >> acc_out.Input("in"));
  Sgl::Clock::Execute(master, 2);
  // First cycle against the preset: 10-1, 20-2, 30-3. The second is against the first input:
  // 40-10, 50-20, 60-30.
  EXPECT_EQ(diff_out.All(), Floats({9, 18, 27, 30, 30, 30}));
  // Each line sums on its own from its preset: 1+10 = 11, then 11+40 = 51; likewise 22 to 72 and
  // 33 to 93.
  EXPECT_EQ(acc_out.All(), Floats({11, 22, 33, 51, 72, 93}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BlocksTest, DiffAccPorts) {
  // Three complex channels take six lines, while the two real ones below take two.
  Sgl::u::Differator diff(3, true);
  Sgl::u::Accumulator acc(2, false);
  EXPECT_EQ(diff.GetName(), "Differator");
  EXPECT_EQ(acc.GetName(), "Accumulator");
  EXPECT_EQ(diff.Input("in").Inputs, diff.Input("in1").Inputs);
  // "in" is the first channel only, which is two lines when complex and one when real.
  EXPECT_EQ(diff.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(diff.Output("out3.im").Outputs, std::vector<unsigned>({5}));
  EXPECT_EQ(acc.Input("in").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(acc.Output("out2").Outputs, std::vector<unsigned>({1}));
  // A constant is refused as input, so an accumulator has to be fed by a connected source.
  EXPECT_FALSE(acc.SetConstInput("in", 1.0f));
}

}  // namespace
