// Raw decimator and zero inserter on derived clocks.
#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::PlaybackSource;
using sgltest::RecordingSink;

// Plays `frames` on the master clock into `block` and records its port "out" on whatever clock
// the block emits.
template <typename BlockType>
std::vector<Sgl::Float> RunMultirate(Sgl::Clock_ptr master, BlockType& block, unsigned lines,
                                     const std::vector<Sgl::Float>& frames) {
  // The frames are interleaved by line, so `lines` consecutive values make up one clock cycle.
  PlaybackSource source(master, lines, frames);
  // The sink takes its width from the block's own port, so the same helper serves one-line and
  // two-line blocks.
  RecordingSink sink(static_cast<unsigned>(block.Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> block.Input("in"));
  EXPECT_TRUE(block.Output("out") >> sink.Input("in"));
  // One master cycle is run per complete set of values: six values on two lines give three cycles.
  // `lines` divides here, so it must not be zero. Both connections have to exist before this call,
  // since the sink records only what reaches it during the run.
  EXPECT_EQ(Sgl::Clock::Execute(master, frames.size() / lines), 0u);
  return sink.All();
}

// x holds the samples fed in and y the ones expected back, both interleaved by line when there are
// two lines.
struct DecimatorCase {
  const char* name;
  unsigned M, lines;
  std::vector<Sgl::Float> x, y;
};

class RawDecimatorCases : public BlocksTest, public ::testing::WithParamInterface<DecimatorCase> {};

TEST_P(RawDecimatorCases, KeepsEveryMthSet) {
  const DecimatorCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::RawDecimator decimator(master, c.M, c.lines);
  // A case with zero lines is played on one line, for two reasons: the block takes zero as one,
  // and RunMultirate would otherwise divide by zero.
  EXPECT_EQ(RunMultirate(master, decimator, c.lines == 0 ? 1 : c.lines, c.x), c.y);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The first set is kept, then every Mth one after it. With M = 3 the samples at positions 0, 3 and
// 6 survive, which gives 1, 4, 7. With two lines a set is a pair, so M = 2 keeps (1, -1), drops
// (2, -2) and keeps (3, -3); counting single samples instead would split the pairs.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawDecimatorCases,
    ::testing::Values(DecimatorCase{"M3", 3, 1, Floats({1, 2, 3, 4, 5, 6, 7}), Floats({1, 4, 7})},
                      DecimatorCase{"M1_passes_all", 1, 1, Floats({1, 2, 3}), Floats({1, 2, 3})},
                      DecimatorCase{"M0_taken_as_1", 0, 1, Floats({1, 2, 3}), Floats({1, 2, 3})},
                      DecimatorCase{"two_lines_same_set", 2, 2, Floats({1, -1, 2, -2, 3, -3}),
                                    Floats({1, -1, 3, -3})},
                      DecimatorCase{"no_lines_taken_as_1", 2, 0, Floats({5, 6, 7}),
                                    Floats({5, 7})}),
    [](const ::testing::TestParamInfo<DecimatorCase>& info) { return info.param.name; });

TEST_F(BlocksTest, RawDecimatorLayoutAndDerivedClock) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::RawDecimator decimator(master, 3, 0);
  EXPECT_EQ(decimator.GetName(), "Raw decimator");
  EXPECT_EQ(decimator.Input("in1").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(decimator.Output("out1").Outputs, std::vector<unsigned>({0}));
  // The output clock must equal the one obtained by asking for the ratio 1 to 3 directly, so
  // blocks that reach the same rate by different routes share a clock.
  EXPECT_EQ(decimator.GetOutputClock(0), Sgl::Clock::GetClock(master, 1, 3));
  EXPECT_FALSE(decimator.SetConstInput("in", 1.0f));

  // A block behind the decimator learns the derived clock.
  PlaybackSource source(master, 1, Floats({1, 2, 3, 4}));
  Sgl::u::Amplifier gain(2.0f, 1, false);
  RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out") >> decimator.Input("in"));
  ASSERT_TRUE(decimator.Output("out") >> gain.Input("in"));
  ASSERT_TRUE(gain.Output("out") >> sink.Input("in"));
  // The sink is two connections away from the decimator, so this holds only if the amplifier
  // passes the derived clock on to its own output.
  EXPECT_EQ(sink.GetBlockInputClock(0), decimator.GetOutputClock(0));
  Sgl::Clock::Execute(master, 4);
  // Of the inputs 1 to 4 the decimator keeps 1 and 4, and the gain of 2 turns them into 2 and 8.
  EXPECT_EQ(sink.All(), Floats({2, 8}));
}

// with_clock false hands the constructor a null parent clock. `error` is the text the log must
// hold after construction.
struct RefusedDecimator {
  const char* name;
  bool with_clock;
  unsigned M;
  const char* error;
};

class RawDecimatorRefused : public BlocksTest,
                            public ::testing::WithParamInterface<RefusedDecimator> {};

// The block keeps the default routines: it is never polled and reports every sample it gets.
TEST_P(RawDecimatorRefused, NeverEmits) {
  const RefusedDecimator& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::RawDecimator decimator(c.with_clock ? master : nullptr, c.M, 1);
  // The refusal is reported by the constructor, so it is checked before anything is connected or
  // run.
  EXPECT_TRUE(log_.HasError("Sgl::u::RawDecimator", c.error)) << log_.Dump();
  EXPECT_EQ(decimator.GetOutputClock(0), nullptr);
  PlaybackSource source(master, 1, Floats({1, 2}));
  // A refused block can still be connected. The source then delivers samples to it, and that is
  // what triggers the warning checked at the end.
  ASSERT_TRUE(source.Output("out") >> decimator.Input("in"));
  Sgl::Clock::Execute(master, 2);
  EXPECT_TRUE(log_.HasError("Sgl::Block::Execute", "WARNING: Block uses DummyExecute"));
}

// 0x80000000 is exactly 2^31, the smallest factor that is refused, and 0xFFFFFFFF is the largest
// 32-bit value, so the two cases cover both ends of the refused range.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawDecimatorRefused,
    ::testing::Values(RefusedDecimator{"no_parent_clock", false, 2, "Undefined ParentClock"},
                      RefusedDecimator{"M_2_pow_31", true, 0x80000000u, "must be below 2^31"},
                      RefusedDecimator{"M_max", true, 0xFFFFFFFFu, "must be below 2^31"}),
    [](const ::testing::TestParamInfo<RefusedDecimator>& info) { return info.param.name; });

// L is the number of output samples per input. `hold` selects what fills the L - 1 extra places:
// the input repeated when true, zeros when false.
struct InserterCase {
  const char* name;
  bool complex;
  unsigned L;
  bool hold;
  std::vector<Sgl::Float> x, y;
};

class ZeroinserterCases : public BlocksTest, public ::testing::WithParamInterface<InserterCase> {};

TEST_P(ZeroinserterCases, EmitsLSamplesPerInput) {
  const InserterCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Zeroinserter inserter(c.complex, master, c.L, c.hold);
  // A complex inserter has two lines, so its frames are pairs of real and imaginary parts.
  EXPECT_EQ(RunMultirate(master, inserter, c.complex ? 2 : 1, c.x), c.y);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// With L = 3 the input 1 becomes 1, 0, 0, or 1, 1, 1 with hold. In the complex cases the filler is
// a whole pair: (1, 2) is followed by (0, 0), or by (1, 2) again with hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroinserterCases,
    ::testing::Values(
        InserterCase{"zeros", false, 3, false, Floats({1, 2}), Floats({1, 0, 0, 2, 0, 0})},
        InserterCase{"hold", false, 3, true, Floats({1, 2}), Floats({1, 1, 1, 2, 2, 2})},
        InserterCase{"L1_passes_all", false, 1, false, Floats({1, 2, 3}), Floats({1, 2, 3})},
        InserterCase{"L0_taken_as_1", false, 0, false, Floats({1, 2}), Floats({1, 2})},
        InserterCase{"complex_re_before_im", true, 2, false, Floats({1, 2, 3, 4}),
                     Floats({1, 2, 0, 0, 3, 4, 0, 0})},
        InserterCase{"complex_hold", true, 2, true, Floats({1, 2, 3, 4}),
                     Floats({1, 2, 1, 2, 3, 4, 3, 4})}),
    [](const ::testing::TestParamInfo<InserterCase>& info) { return info.param.name; });

TEST_F(BlocksTest, ZeroinserterLayoutClockAndRefusal) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Zeroinserter real(master, 3, false);
  Sgl::u::Zeroinserter cplx(true, master, 3, false);
  EXPECT_EQ(real.GetName(), "Zeroinserter");
  // The ratio is the reverse of the decimator's: three output cycles for each master cycle.
  EXPECT_EQ(real.GetOutputClock(0), Sgl::Clock::GetClock(master, 3, 1));
  EXPECT_EQ(cplx.Output("out.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_EQ(cplx.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_FALSE(real.SetConstInput("in", 1.0f));

  Sgl::u::Zeroinserter orphan(nullptr, 2, false);
  EXPECT_TRUE(log_.HasError("Sgl::u::Zeroinserter", "Undefined ParentClock"));
  EXPECT_EQ(orphan.GetOutputClock(0), nullptr);
}

// A second input before the first was emitted replaces it: only the second goes out.
TEST_F(BlocksTest, ZeroinserterKeepsOnlyTheNewestPendingInput) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr fast = Sgl::Clock::GetClock(master, 3, 1);
  Sgl::u::Zeroinserter inserter(master, 1, false);  // emits on master, fed three times per cycle
  PlaybackSource source(fast, 1, Floats({1, 2, 3, 4, 5, 6}));
  RecordingSink sink(1);
  source.Output("out") >> inserter.Input("in");
  ASSERT_TRUE(inserter.Output("out") >> sink.Input("in"));
  // Two master cycles contain six cycles of the fast clock, enough to play all six samples while
  // the inserter emits twice.
  Sgl::Clock::Execute(master, 2);
  const std::vector<Sgl::Float> y = sink.All();
  ASSERT_EQ(y.size(), 2u);
  EXPECT_EQ(y[0], 1.0f);
  // The bound accepts 3 or any later sample, so the test does not depend on exactly which one is
  // pending when the second output falls due.
  EXPECT_GE(y[1], 3.0f);  // 2 was replaced before the next output cycle
}

}  // namespace
