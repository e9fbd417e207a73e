// Clocks handed along connections by a block whose output lines run on clocks of their own.
#include "core_test_util.h"

using namespace sgltest;

namespace {

// One input in group "in"; output line 0 in group "out" at L/M of the input's rate; output line 1
// in no group (it takes the input's clock, after an information line).
class MultiClockBlock : public TestBlock {
 public:
  MultiClockBlock(int64_t L, int64_t M) : TestBlock("mc", 1, 2) {
    IsMultiClock = true;
    ClockGroups.AddInput2Group("in", 0);
    ClockGroups.AddOutput2Group("out", 0);
    ClockGroups.AddClockRelation("in", "out", L, M);
  }
  void PresetOutputClock(unsigned k, Sgl::Clock_ptr clock) { OutputClocks[k] = clock; }
};

struct HandoverCase {
  const char* name;
  int64_t L, M;
  bool preset_line0;  // line 0 already runs on another clock before the input is connected
};
void PrintTo(const HandoverCase& c, std::ostream* os) { *os << c.name; }

class MultiClockHandover : public CoreTest, public ::testing::WithParamInterface<HandoverCase> {};

TEST_P(MultiClockHandover, PerLineAndWithdrawn) {
  const HandoverCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr derived = Sgl::Clock::GetClock(master, c.L, c.M);
  Sgl::Clock_ptr other = Sgl::Clock::GetClock(master, 5, 7);
  MultiClockBlock mc(c.L, c.M);
  TestBlock r0("r0", 1), r1("r1", 1);
  ASSERT_TRUE(mc.Output("out1") >> r0.Input("in"));
  ASSERT_TRUE(mc.Output("out2") >> r1.Input("in"));
  if (c.preset_line0) mc.PresetOutputClock(0, other);
  {
    TestSource src("src", master);
    capture.clear();
    ASSERT_TRUE(src.Output("out") >> mc.Input("in"));
    EXPECT_TRUE(capture.Has("Sgl::Block::SetBlockInputClock",
                            "In block <mc> There is no group defined for output number 1"));
    EXPECT_FALSE(capture.Has("Sgl::Block::SetBlockInputClock",
                             "There is no group defined for output number 0"));
    EXPECT_EQ(capture.HasError(
                  "SetBlockInputClock",
                  "Input clock differs from output clock for (mc:0) probably at input (0)!!!"),
              c.preset_line0);
    EXPECT_EQ(capture.ErrorCount(), c.preset_line0 ? 1u : 0u) << capture.Dump();
    // Each line keeps or gets its own clock and only its own receiver hears of it.
    EXPECT_EQ(Peek::OutClocks(&mc)[0], c.preset_line0 ? other : derived);
    EXPECT_EQ(r0.InClock(0), c.preset_line0 ? nullptr : derived);
    EXPECT_EQ(Peek::OutClocks(&mc)[1], master);
    EXPECT_EQ(r1.InClock(0), master);
  }
  // The source is gone: every line that had a clock loses it, downstream too.
  EXPECT_EQ(Peek::OutClocks(&mc)[0], nullptr);
  EXPECT_EQ(Peek::OutClocks(&mc)[1], nullptr);
  EXPECT_EQ(r0.InClock(0), nullptr);
  EXPECT_EQ(r1.InClock(0), nullptr);
  EXPECT_EQ(mc.InClock(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Core, MultiClockHandover,
                         ::testing::Values(HandoverCase{"SameRate", 1, 1, false},
                                           HandoverCase{"Interpolating", 2, 1, false},
                                           HandoverCase{"Decimating", 1, 3, false},
                                           HandoverCase{"LineAlreadyClocked", 1, 3, true}),
                         [](const ::testing::TestParamInfo<HandoverCase>& info) {
                           return info.param.name;
                         });

// A block on one clock for all its lines: line 0's clock stands for every line, so every
// receiver hears of it and loses it again.
TEST_F(CoreTest, SharedOutputClockReachesEveryReceiver) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestBlock b("b", 1, 3);
  TestBlock r0("r0", 1), r1("r1", 1), r2("r2", 1);
  ASSERT_TRUE(b.Output("out1") >> r0.Input("in"));
  ASSERT_TRUE(b.Output("out3") >> r2.Input("in"));  // line 1 stays unconnected
  {
    TestSource src("src", master);
    ASSERT_TRUE(src.Output("out") >> b.Input("in"));
    EXPECT_EQ(r0.InClock(0), master);
    EXPECT_EQ(r2.InClock(0), master);
    EXPECT_EQ(Peek::OutClocks(&b)[0], master);
    EXPECT_EQ(Peek::OutClocks(&b)[1], nullptr);  // only line 0 holds the shared clock
    // Connected later, a receiver takes the clock from the connection itself.
    ASSERT_TRUE(b.Output("out2") >> r1.Input("in"));
    EXPECT_EQ(r1.InClock(0), master);
  }
  EXPECT_EQ(Peek::OutClocks(&b)[0], nullptr);
  EXPECT_EQ(r0.InClock(0), nullptr);
  EXPECT_EQ(r1.InClock(0), nullptr);
  EXPECT_EQ(r2.InClock(0), nullptr);
}

}  // namespace
