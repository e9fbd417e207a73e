// Plain delay, sample selector and hold.
#include "drive_util.h"

namespace {

using sgltest::Arrivals;
using sgltest::BlocksTest;
using sgltest::DriveLines;
using sgltest::Floats;
using sgltest::FrameSource;
using sgltest::Lines;
using sgltest::RecordingSink;

// ---------------------------------------------------------------------------------------------
// Delay

struct DelayCase {
  const char* name;
  unsigned delay, lines;
  // Selects one of two buffer modes. The reference run is not told which, because both must give
  // the same samples.
  bool cyclic;
};

// Each case compares a whole run with an external reference, so a new configuration needs only a
// new entry in the list below.
class DelayReference : public BlocksTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayReference, ShiftsEveryLine) {
  const DelayCase& c = GetParam();
  // Zero lines is a legal argument for which the block falls back to one line. The test has to
  // mirror that, or it would create no data at all.
  const unsigned lines = c.lines == 0 ? 1 : c.lines;
  const size_t cycles = 40;
  const std::vector<Sgl::Float> x = sgltest::Noise(cycles * lines, c.delay + 7 * lines);
  Sgl::u::Delay delay(c.delay, c.lines, c.cyclic);
  const std::vector<Sgl::Float> y = sgltest::RunThrough(delay, lines, x);
  const std::vector<double> ref =
      sgltest::RunOracle("interleave.py", {sgltest::ToDouble(x)},
                         {"delay", std::to_string(c.delay), std::to_string(lines)});
  // A delay moves samples without computing anything, so the comparison is exact and needs no
  // tolerance.
  EXPECT_EQ(sgltest::ToDouble(y), ref);
  // This holds for zero lines too: falling back to one line is not reported as an error.
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// Covers the edges of the length: 0, where the output equals the input, and 50, more than the 40
// cycles run, where only the initial zeros come out. Lengths 3 and 7 appear in both buffer modes,
// the latter with three lines so that a mix-up between lines would show.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelayReference,
    ::testing::Values(DelayCase{"d0", 0, 1, false}, DelayCase{"d1", 1, 1, false},
                      DelayCase{"d1_cyclic_flag", 1, 2, true}, DelayCase{"d3_shift", 3, 1, false},
                      DelayCase{"d3_cyclic", 3, 1, true}, DelayCase{"d0_three_lines", 0, 3, true},
                      DelayCase{"d7_shift_three_lines", 7, 3, false},
                      DelayCase{"d7_cyclic_three_lines", 7, 3, true},
                      DelayCase{"d2_no_lines", 2, 0, false},
                      DelayCase{"longer_than_run", 50, 2, true}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return info.param.name; });

TEST_F(BlocksTest, DelayExactSequencesAndLayout) {
  Sgl::u::Delay d1(1, 1, false);
  // As many samples come out as go in: the first is the zero the buffer starts with, and the last
  // input, 3, stays behind.
  EXPECT_EQ(sgltest::RunThrough(d1, 1, Floats({1, 2, 3})), Floats({0, 1, 2}));
  for (bool cyclic : {false, true}) {
    // Three zeros come first, then 1 and 2, while 3, 4 and 5 are still stored when the run ends.
    // The mode shows in the name but not in the samples.
    Sgl::u::Delay d3(3, 1, cyclic);
    EXPECT_EQ(d3.GetName(), cyclic ? "Delay(cyclic)" : "Delay");
    EXPECT_EQ(sgltest::RunThrough(d3, 1, Floats({1, 2, 3, 4, 5})), Floats({0, 0, 0, 1, 2}));
  }
  Sgl::u::Delay one(2, 0, false);
  EXPECT_EQ(one.GetNoOfInputs(), 1u);
  for (const char* port : {"in.re", "in1", "in"}) EXPECT_EQ(one.Input(port).Inputs, Lines({0}));
  for (const char* port : {"out.re", "out1", "out"})
    EXPECT_EQ(one.Output(port).Outputs, Lines({0}));
  EXPECT_TRUE(one.Input("in.im").is_null());
  Sgl::u::Delay two(2, 2, true);
  EXPECT_EQ(two.Input("in.im").Inputs, Lines({1}));
  EXPECT_EQ(two.Output("out").Outputs, Lines({0, 1}));
  EXPECT_FALSE(two.SetConstInput("in1", 1.0f));
  // Fed only on line 1: only output line 1 emits.
  EXPECT_EQ(DriveLines(two, {"in2"}, Floats({5, 6, 7}), {"out1", "out2"}),
            (Arrivals{{1, 0.0f}, {1, 0.0f}, {1, 5.0f}}));
}

struct RefusedDelay {
  const char* name;
  unsigned delay, lines;
  bool cyclic;
  // Text expected in the error, with the number of lines first and the length second.
  const char* message;
};

class DelayRefused : public BlocksTest, public ::testing::WithParamInterface<RefusedDelay> {};

// Buffers that cannot reasonably be allocated: an error, and the samples pass through.
TEST_P(DelayRefused, PassesThrough) {
  const RefusedDelay& c = GetParam();
  Sgl::u::Delay delay(c.delay, c.lines, c.cyclic);
  // A constructor has no return value to signal the refusal, so it shows in the log, as exactly
  // one error, and the object stays usable.
  EXPECT_TRUE(log_.HasError("Sgl::u::Delay::Delay", c.message)) << log_.Dump();
  EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  std::vector<Sgl::Float> x;
  // Two full frames, which are 1 to 16 for eight lines. They must come back unchanged and without
  // leading zeros.
  for (unsigned k = 0; k < 2 * c.lines; ++k) x.push_back(static_cast<Sgl::Float>(k + 1));
  EXPECT_EQ(sgltest::RunThrough(delay, c.lines, x), x);
}

// Minus one turns into 4294967295 in a 32-bit unsigned argument. The second case asks for 2^26
// samples on each of eight lines, 536870912 in all, so it exercises the product of both arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelayRefused,
    ::testing::Values(
        RefusedDelay{"negative_length", static_cast<unsigned>(-1), 1, false,
                     "buffers of 1 x 4294967295 samples cannot be allocated - samples are passed "
                     "through without delay"},
        RefusedDelay{"lines_times_length", 1u << 26, 8, true,
                     "buffers of 8 x 67108864 samples cannot be allocated"}),
    [](const ::testing::TestParamInfo<RefusedDelay>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// SampleSelector

TEST_F(BlocksTest, SampleSelectorGateLayout) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // A count of 0 gives one data line. The activation input follows the data, so its index equals
  // the number of data lines: 1 here, 2 for a gate of two lines.
  Sgl::u::SampleSelector gate(master, 0);
  EXPECT_EQ(gate.GetName(), "SampleSelector");
  // This constructor takes no output clock. The block reports that as a warning, not as an error,
  // and works as a gate.
  EXPECT_TRUE(log_.Has("Sgl::u::SampleSelector", "Warning: undefined OutputClock")) << log_.Dump();
  EXPECT_EQ(log_.ErrorCount(), 0u);
  EXPECT_EQ(gate.GetNoOfInputs(), 2u);
  EXPECT_EQ(gate.Input("act").Inputs, Lines({1}));
  for (const char* port : {"in.re", "in1", "in"}) EXPECT_EQ(gate.Input(port).Inputs, Lines({0}));
  for (const char* port : {"out.re", "out1", "out"})
    EXPECT_EQ(gate.Output(port).Outputs, Lines({0}));
  // A gate drives no clock, so there is neither a trigger to convert to nor an output clock to ask
  // for.
  EXPECT_EQ(gate.Convert2ClockTrigger(), nullptr);
  EXPECT_EQ(gate.GetOutputClock(0), nullptr);
  EXPECT_FALSE(gate.SetConstInput("act", 1.0f));
}

// The gate passes a set at once when its "act" sample is positive (reference: boolean
// indexing of the frames by act > 0).
TEST_F(BlocksTest, SampleSelectorGateReference) {
  const size_t cycles = 60;
  const std::vector<Sgl::Float> data = sgltest::Noise(2 * cycles, 4);
  const std::vector<Sgl::Float> act = sgltest::Noise(cycles, 5);
  std::vector<Sgl::Float> frames;
  // A frame is two data samples followed by the activation sample, in the order of the ports named
  // in the call below.
  for (size_t i = 0; i < cycles; ++i) {
    frames.push_back(data[2 * i]);
    frames.push_back(data[2 * i + 1]);
    // The first activation is forced to zero to pin the boundary: zero is not positive, so this
    // set must be held back.
    frames.push_back(i == 0 ? 0.0f : act[i]);
  }
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::SampleSelector gate(master, 2);
  const Arrivals y = DriveLines(gate, {"in1", "in2", "act"}, frames, {"out1", "out2"});
  std::vector<double> act_d = sgltest::ToDouble(act);
  // The oracle needs the same forced zero, or its choice for the first frame could differ from the
  // gate's.
  act_d[0] = 0;
  const std::vector<double> ref =
      sgltest::RunOracle("interleave.py", {sgltest::ToDouble(data), act_d}, {"gate", "2"});
  ASSERT_EQ(y.size(), ref.size());
  for (size_t i = 0; i < y.size(); ++i) {
    EXPECT_EQ(y[i].first, i % 2);
    EXPECT_EQ(static_cast<double>(y[i].second), ref[i]) << i;
  }
  // Keeps the test from passing on next to nothing: more than ten of the 60 sets have to get
  // through.
  EXPECT_GT(ref.size(), 20u);
}

// Each set whose "act" is positive starts one cycle of a clock of another domain, in which the
// selector emits that set.
TEST_F(BlocksTest, SampleSelectorTriggersAnotherDomain) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr other = Sgl::Clock::CreateMasterClock();
  // The third argument makes the block a clock trigger and the fourth gives the number of data
  // lines. The clocks come from different masters, so nothing is logged.
  Sgl::u::SampleSelector sel(master, other, true, 1);
  ASSERT_NE(sel.Convert2ClockTrigger(), nullptr);
  EXPECT_EQ(sel.GetOutputClock(0), other);
  EXPECT_EQ(log_.lines().size(), 0u) << log_.Dump();
  // Pairs of data and activation: (1, 1), (2, 0), (3, -1), (4, 0.5), (5, 2). The sets with 0 and
  // -1 are dropped, which leaves 1, 4 and 5.
  FrameSource source(master, 2, Floats({1, 1, 2, 0, 3, -1, 4, 0.5, 5, 2}));
  RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out1") >> sel.Input("in1"));
  ASSERT_TRUE(source.Output("out2") >> sel.Input("act"));
  ASSERT_TRUE(sel.Output("out") >> sink.Input("in"));
  // Only the input domain is executed. The test never runs the other master, so its three cycles
  // come from the selector alone.
  EXPECT_EQ(Sgl::Clock::Execute(master, 5), 0u);
  EXPECT_EQ(sink.All(), Floats({1, 4, 5}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// A latch on a clock twice as fast emits every set twice (reference: numpy.repeat).
TEST_F(BlocksTest, SampleSelectorLatchRepeats) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // One cycle for every two of the master, so the 20 master cycles below bring 10 sets of two
  // samples and 40 samples come out.
  Sgl::Clock_ptr slow = Sgl::Clock::GetClock(master, 1, 2);
  // With the third argument false there is no activation input: both inputs carry data.
  Sgl::u::SampleSelector latch(slow, master, false, 2);
  EXPECT_EQ(latch.GetNoOfInputs(), 2u);
  EXPECT_TRUE(latch.Input("act").is_null());
  log_.clear();  // the failed look-up is reported
  EXPECT_EQ(latch.Convert2ClockTrigger(), nullptr);
  EXPECT_FALSE(latch.OutputExecute_ptr(&latch, master));  // nothing stored yet
  const std::vector<Sgl::Float> x = sgltest::Noise(2 * 10, 9);
  FrameSource source(slow, 2, x);
  RecordingSink sink(2);
  ASSERT_TRUE(source.Output("out") >> latch.Input("in"));
  ASSERT_TRUE(latch.Output("out") >> sink.Input("in"));
  EXPECT_EQ(Sgl::Clock::Execute(master, 20), 0u);
  const std::vector<double> ref =
      sgltest::RunOracle("interleave.py", {sgltest::ToDouble(x)}, {"hold", "2", "2"});
  EXPECT_EQ(sgltest::ToDouble(sink.All()), ref);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BlocksTest, SampleSelectorTriggeredWaitsForASet) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The output clock is derived from the parent's own master. The block notes this in the log but
  // is still built, and its output routine has to refuse as long as no set has arrived.
  Sgl::u::SampleSelector same(master, Sgl::Clock::GetClock(master, 2, 1), true, 1);
  EXPECT_TRUE(
      log_.Has("Sgl::u::SampleSelector", "ParentClock and OutputClock have the same MasterClock"));
  EXPECT_FALSE(same.OutputExecute_ptr(&same, master));
}

struct RefusedSelector {
  const char* name;
  // Say whether a real clock or a null pointer is passed for each side, and whether the block is
  // to act as a trigger.
  bool parent, output, activate;
  int inputs;
  const char* message;
};

class SampleSelectorRefused : public BlocksTest,
                              public ::testing::WithParamInterface<RefusedSelector> {};

// The block keeps the default routines: samples delivered to it are reported, it never emits.
TEST_P(SampleSelectorRefused, KeepsDefaultRoutines) {
  const RefusedSelector& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // A second master keeps the two clocks in different domains, so the absent clock is the only
  // thing wrong with the configuration.
  Sgl::Clock_ptr other = Sgl::Clock::CreateMasterClock();
  Sgl::u::SampleSelector sel(c.parent ? master : nullptr, c.output ? other : nullptr, c.activate,
                             c.inputs);
  EXPECT_TRUE(log_.HasError("Sgl::u::SampleSelector", c.message)) << log_.Dump();
  // No trigger is handed out, even in the two cases that asked for one.
  EXPECT_EQ(sel.Convert2ClockTrigger(), nullptr);
  // Calls the input routine through its pointer to find out which one is installed: the default
  // routine logs an error.
  sel.Execute_ptr(&sel, 0, 1.0f, nullptr);
  EXPECT_TRUE(log_.HasError("Sgl::Block::Execute", "WARNING: Block uses DummyExecute"));
}

// A trigger is tried without each of its clocks in turn, a latch without its parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleSelectorRefused,
    ::testing::Values(
        RefusedSelector{"triggered_without_output", true, false, true, 1, "undefined OutputClock"},
        RefusedSelector{"triggered_without_parent", false, true, true, 1, "undefined ParentClock"},
        RefusedSelector{"latch_without_parent", false, true, false, 2, "undefined ParentClock"}),
    [](const ::testing::TestParamInfo<RefusedSelector>& info) { return info.param.name; });

TEST_F(BlocksTest, SampleSelectorNegativeCount) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The count is signed, so -5 is recognised as negative and replaced by 1. The gate then has one
  // output, since the activation input has no counterpart there.
  Sgl::u::SampleSelector gate(master, -5);
  EXPECT_TRUE(log_.HasError("Sgl::u::SampleSelector", "NumberOfInputs < 0 (=-5) - taken as 1"));
  EXPECT_EQ(gate.GetNoOfOutputs(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Hold

struct HoldCase {
  const char* name;
  bool use_zeros;
  unsigned lines;
};

class HoldReference : public BlocksTest, public ::testing::WithParamInterface<HoldCase> {};

// Input clock of four base ticks, output of one, in one domain: each set goes out on four
// output cycles (held, or once followed by zeros).
TEST_P(HoldReference, OneDomainFourToOne) {
  const HoldCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr slow = Sgl::Clock::GetClock(master, 1, 4);
  // Sharing one master is allowed: it brings a warning, while the error count at the end must
  // still be zero.
  Sgl::u::Hold hold(slow, master, c.use_zeros, c.lines);
  EXPECT_TRUE(log_.Has("Sgl::u::Hold::Hold",
                       "WARNING: InputClock and OutputClock have the same MasterClock"));
  const size_t cycles = 9;
  const std::vector<Sgl::Float> x = sgltest::Noise(cycles * c.lines, c.lines);
  FrameSource source(slow, c.lines, x);
  RecordingSink sink(c.lines);
  ASSERT_TRUE(source.Output("out") >> hold.Input("in"));
  ASSERT_TRUE(hold.Output("out") >> sink.Input("in"));
  // The connection hands the output clock on to the sink, which therefore records at the fast
  // rate.
  EXPECT_EQ(sink.GetBlockInputClock(0), master);
  // Four base ticks for each of the nine sets make 36 output cycles, or 108 samples with three
  // lines.
  EXPECT_EQ(Sgl::Clock::Execute(master, 4 * cycles), 0u);
  const std::vector<double> ref =
      sgltest::RunOracle("interleave.py", {sgltest::ToDouble(x)},
                         {c.use_zeros ? "zeros" : "hold", "4", std::to_string(c.lines)});
  EXPECT_EQ(sgltest::ToDouble(sink.All()), ref);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldReference,
    ::testing::Values(HoldCase{"hold_one", false, 1}, HoldCase{"zeros_one", true, 1},
                      HoldCase{"hold_three", false, 3}, HoldCase{"zeros_two", true, 2}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

// Two domains: each output cycle emits the latest set the other domain completed; before the
// first set, zeros.
TEST_F(BlocksTest, HoldAcrossDomains) {
  // Both modes see the same interleaving of the two domains. Before any input the output is (0,
  // 0). After (1, 2) arrives, two output cycles give it twice, or once and then zeros. Then (3, 4)
  // is overwritten by (5, 6) before the next output cycle, so it never appears.
  for (bool use_zeros : {false, true}) {
    Sgl::Clock_ptr in_clock = Sgl::Clock::CreateMasterClock();
    Sgl::Clock_ptr out_clock = Sgl::Clock::CreateMasterClock();
    Sgl::u::Hold hold(in_clock, out_clock, use_zeros, 2);
    FrameSource source(in_clock, 2, Floats({1, 2, 3, 4, 5, 6}));
    RecordingSink sink(2);
    ASSERT_TRUE(source.Output("out") >> hold.Input("in"));
    ASSERT_TRUE(hold.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(out_clock, 1);
    Sgl::Clock::Execute(in_clock, 1);
    Sgl::Clock::Execute(out_clock, 2);
    Sgl::Clock::Execute(in_clock, 2);
    Sgl::Clock::Execute(out_clock, 1);
    const std::vector<Sgl::Float> expected =
        use_zeros ? Floats({0, 0, 1, 2, 0, 0, 5, 6}) : Floats({0, 0, 1, 2, 1, 2, 5, 6});
    EXPECT_EQ(sink.All(), expected) << use_zeros;
    EXPECT_EQ(log_.lines().size(), 0u) << log_.Dump();
    // Each pass creates two masters of its own, so those of this pass are freed before the next
    // begins.
    Sgl::Clock::FreeClocks();
  }
}

TEST_F(BlocksTest, HoldLayout) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr other = Sgl::Clock::CreateMasterClock();
  // Zero lines are taken as one, just as with the delay, so there is no imaginary part to look up.
  Sgl::u::Hold one(master, other, false, 0);
  EXPECT_EQ(one.GetName(), "Hold");
  for (const char* port : {"in1", "in", "in.re"}) EXPECT_EQ(one.Input(port).Inputs, Lines({0}));
  for (const char* port : {"out1", "out", "out.re"})
    EXPECT_EQ(one.Output(port).Outputs, Lines({0}));
  EXPECT_TRUE(one.Input("in.im").is_null());
  log_.clear();  // the failed look-up is reported
  EXPECT_EQ(one.GetOutputClock(0), other);
  EXPECT_FALSE(one.SetConstInput("in", 1.0f));
  log_.clear();
  Sgl::u::Hold three(master, other, true, 3);
  EXPECT_EQ(three.Input("in.im").Inputs, Lines({1}));
  EXPECT_EQ(three.Output("out.im").Outputs, Lines({1}));
  EXPECT_EQ(three.Input("in").Inputs, Lines({0, 1, 2}));
  EXPECT_EQ(log_.lines().size(), 0u) << log_.Dump();
}

struct RefusedHold {
  const char* name;
  bool input_clock, output_clock;
  const char* message;
};

class HoldRefused : public BlocksTest, public ::testing::WithParamInterface<RefusedHold> {};

TEST_P(HoldRefused, KeepsDefaultRoutines) {
  const RefusedHold& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // Where both clocks are missing, only the input clock is reported, hence the count of exactly
  // one error below.
  Sgl::u::Hold hold(c.input_clock ? master : nullptr, c.output_clock ? master : nullptr, false, 1);
  EXPECT_TRUE(log_.HasError("Sgl::u::Hold", c.message)) << log_.Dump();
  EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  // A supplied output clock is not exposed either once the block is refused, yet its ports exist
  // and can be connected.
  EXPECT_EQ(hold.GetOutputClock(0), nullptr);
  EXPECT_EQ(hold.Input("in1").Inputs, Lines({0}));
  // Done after the errors were counted, because this call adds one of its own.
  hold.Execute_ptr(&hold, 0, 1.0f, nullptr);
  EXPECT_TRUE(log_.HasError("Sgl::Block::Execute", "WARNING: Block uses DummyExecute"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldRefused,
    ::testing::Values(RefusedHold{"no_input_clock", false, true,
                                  "Undefined InputClock (AutoUpdate not implemented yet)"},
                      RefusedHold{"no_clocks", false, false,
                                  "Undefined InputClock (AutoUpdate not implemented yet)"},
                      RefusedHold{"no_output_clock", true, false, "Undefined OutputClock"}),
    [](const ::testing::TestParamInfo<RefusedHold>& info) { return info.param.name; });

}  // namespace
