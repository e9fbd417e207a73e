// Loop delay: delay lines, feedback loops and preset state.
#include <memory>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::PlaybackSource;
using sgltest::RecordingSink;

// One run of the delay: its settings, the input and the output it must give, both stored cycle by
// cycle with the lines of a cycle side by side.
struct DelayCase {
  const char* name;
  // Either may be 0, which the block takes as 1.
  unsigned delay, lines;
  bool delay_polled_first;  // built before its producer: its output goes out before its input
  std::vector<Sgl::Float> x, y;
};

// Runs the same delay with the producer built before or after it, since the result must not depend
// on which of them the master clock serves first.
class LoopDelayCases : public BlocksTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(LoopDelayCases, DelaysEveryLine) {
  const DelayCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  std::unique_ptr<Sgl::u::LoopDelay> delay;
  // The place of this line sets the order: the delay has to be built ahead of the source to be
  // polled first.
  if (c.delay_polled_first) delay = std::make_unique<Sgl::u::LoopDelay>(master, c.delay, c.lines);
  // Follows the block's own rule for 0 lines. The source and sink need the real width, and the
  // cycle count below divides by it.
  const unsigned lines = c.lines == 0 ? 1 : c.lines;
  PlaybackSource source(master, lines, c.x);
  // Reached without a block only in the input-first cases, where the source already exists.
  if (!delay) delay = std::make_unique<Sgl::u::LoopDelay>(master, c.delay, c.lines);
  RecordingSink sink(lines);
  ASSERT_TRUE(source.Output("out") >> delay->Input("in"));
  ASSERT_TRUE(delay->Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, c.x.size() / lines);
  EXPECT_EQ(sink.All(), c.y);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// With two lines and a delay of 1, the frames (1, -1), (2, -2) come out as (0, 0), (1, -1). With
// three lines and a delay of 2 there are six zeros before the first frame 1, 2, 3. The delay
// counts cycles, not single samples.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopDelayCases,
    ::testing::Values(
        DelayCase{"delay3_input_first", 3, 1, false, Floats({1, 2, 3, 4, 5}),
                  Floats({0, 0, 0, 1, 2})},
        DelayCase{"delay3_output_first", 3, 1, true, Floats({1, 2, 3, 4, 5}),
                  Floats({0, 0, 0, 1, 2})},
        DelayCase{"delay0_taken_as_1", 0, 1, false, Floats({1, 2, 3}), Floats({0, 1, 2})},
        DelayCase{"lines0_taken_as_1", 2, 0, true, Floats({1, 2, 3}), Floats({0, 0, 1})},
        DelayCase{"two_lines", 1, 2, false, Floats({1, -1, 2, -2}), Floats({0, 0, 1, -1})},
        DelayCase{"three_lines_output_first", 2, 3, true, Floats({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                  Floats({0, 0, 0, 0, 0, 0, 1, 2, 3})}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return info.param.name; });

// x -> adder -> loop delay -> gain -> back into the adder: y(n) = x(n) + g*y(n-D). Without the
// loop delay the scheduler could never complete an instant.
TEST_F(BlocksTest, LoopDelayBreaksFeedbackLoopOfAdderAndGain) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, 1, Floats({1, 0, 0, 0, 0, 0, 0}));
  // Two real inputs and no complex ones: "in1" takes the source, "in2" the feedback.
  Sgl::u::Addition add(2u, 0u);
  Sgl::u::LoopDelay delay(master, 2, 1);
  Sgl::u::Amplifier gain(0.5f, 1, false);
  RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out") >> add.Input("in1"));
  ASSERT_TRUE(add.Output("out") >> delay.Input("in"));
  ASSERT_TRUE(delay.Output("out") >> gain.Input("in"));
  ASSERT_TRUE(gain.Output("out") >> add.Input("in2"));
  ASSERT_TRUE(add.Output("out") >> sink.Input("in"));  // a second receiver: automatic splitter
  // Execute must return 0 for the seven cycles, so a loop that got stuck shows here as well as in
  // the samples.
  EXPECT_EQ(Sgl::Clock::Execute(master, 7), 0u);
  // The single 1 returns every second cycle, halved: y(0) = 1, y(2) = 0.5, y(4) = 0.25, y(6) =
  // 0.125.
  EXPECT_EQ(sink.All(), Floats({1, 0, 0.5, 0, 0.25, 0, 0.125}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// A loop from the output through a gain straight back to the input: the sample that returns
// during the emission is stored at once.
TEST_F(BlocksTest, LoopDelayDirectLoopThroughGain) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::LoopDelay delay(master, 1, 1);
  Sgl::u::Amplifier gain(-2.0f, 1, false);
  RecordingSink sink(1);
  // The loop has no source, so this preset is what starts it; from a zero state it would give
  // zeros for good.
  ASSERT_TRUE(delay.SetState("in", 1.0f));
  ASSERT_TRUE(delay.Output("out") >> gain.Input("in"));
  ASSERT_TRUE(gain.Output("out") >> delay.Input("in"));
  ASSERT_TRUE(delay.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, 4);
  // Each pass multiplies by -2: 1, -2, 4, -8. A returning sample stored one cycle late would break
  // the sequence.
  EXPECT_EQ(sink.All(), Floats({1, -2, 4, -8}));
}

TEST_F(BlocksTest, LoopDelaySetState) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::LoopDelay two(master, 1, 2);
  // With a delay of 1 each line holds one value, so the two lines can be preset one at a time by
  // name.
  EXPECT_TRUE(two.SetState("in.re", 1.0f));
  EXPECT_TRUE(two.SetState("in2", 5.0f));
  Sgl::u::LoopDelay three(master, 3, 1);
  Sgl::Float preset[] = {7, 8, 9};
  // The buffer must hold exactly as many values as the delay. They are given oldest first, so 7 is
  // the next to come out.
  EXPECT_TRUE(three.SetState("in", 3, preset));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  // A single value doesn't fill a delay of 3. The call is refused and the state stays as it was,
  // as the output of 7 further down confirms.
  EXPECT_FALSE(three.SetState("in", 4.0f));
  EXPECT_TRUE(log_.HasError("Sgl::u::LoopDelay::SetState",
                            "Block >>LoopDelay<<  - wrong state buffer size: 1 instead of 3"));
  log_.clear();
  EXPECT_FALSE(three.SetState("nosuch", 3, preset));
  EXPECT_TRUE(log_.HasError("Sgl::u::LoopDelay::SetState",
                            "Block >>LoopDelay<< doesn't support input >>nosuch<< !!!"));
  // The null buffer is reported with a text of its own, so the log need not be cleared after the
  // unknown port.
  EXPECT_FALSE(three.SetState("in", 3, nullptr));
  EXPECT_TRUE(log_.HasError("Sgl::u::LoopDelay::SetState", "state buffer == NULL"));

  // Without inputs the delay lines never move: the oldest sample is emitted again and again.
  RecordingSink sink_two(2), sink_three(1);
  // The outputs are connected only now, after the refused calls, so the run shows the state those
  // calls left behind.
  ASSERT_TRUE(two.Output("out") >> sink_two.Input("in"));
  ASSERT_TRUE(three.Output("out") >> sink_three.Input("in"));
  Sgl::Clock::Execute(master, 2);
  EXPECT_EQ(sink_two.All(), Floats({1, 5, 1, 5}));
  EXPECT_EQ(sink_three.All(), Floats({7, 7}));
}

TEST_F(BlocksTest, LoopDelayPorts) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // 0 lines are taken as 1, so the single line must answer to all three names.
  Sgl::u::LoopDelay one(master, 1, 0);
  EXPECT_EQ(one.GetName(), "LoopDelay");
  for (const char* port : {"in.re", "in1", "in"}) EXPECT_FALSE(one.Input(port).is_null()) << port;
  for (const char* port : {"out.re", "out1", "out"})
    EXPECT_FALSE(one.Output(port).is_null()) << port;
  log_.clear();
  EXPECT_TRUE(one.Input("in.im").is_null());
  Sgl::u::LoopDelay three(master, 1, 3);
  // With more than one line, "in.im" is simply the second of them, and "out" spans them all.
  EXPECT_EQ(three.Input("in.im").Inputs, std::vector<unsigned>({1}));
  EXPECT_EQ(three.Output("out").Outputs, std::vector<unsigned>({0, 1, 2}));
  // The output runs on the very clock that was passed in, not on a derived one.
  EXPECT_EQ(three.GetOutputClock(2), master);
  EXPECT_FALSE(three.SetConstInput("in1", 1.0f));
}

}  // namespace
