// Serial-to-parallel and parallel-to-serial converters on derived clocks.
#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using FrameSource = sgltest::PlaybackSource;
using sgltest::RecordingSink;

// Plays `frames` (lines values per cycle of the master clock) into "in" of `block` and returns
// what its "out" emits on its own clock.
template <typename BlockType>
std::vector<Sgl::Float> Convert(Sgl::Clock_ptr master, BlockType& block, unsigned lines,
                                const std::vector<Sgl::Float>& frames) {
  // Each master cycle plays one frame, so `lines` must be the width of the block's whole "in"
  // port.
  FrameSource source(master, lines, frames);
  // The sink is as wide as the block's "out", and the result comes back flattened, output cycle
  // after output cycle. A converter with three output lines that ticks three times in seven master
  // cycles returns 9 values, not 7.
  RecordingSink sink(static_cast<unsigned>(block.Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> block.Input("in"));
  EXPECT_TRUE(block.Output("out") >> sink.Input("in"));
  EXPECT_EQ(Sgl::Clock::Execute(master, frames.size() / lines), 0u);
  return sink.All();
}

// One run of Serial2Parallel. `first` goes to the constructor; `in` holds n values per master
// cycle and `out` holds N * n values per output cycle.
struct S2PCase {
  const char* name;
  unsigned N, n;
  std::vector<Sgl::Float> first;
  std::vector<Sgl::Float> in, out;
  const char* error;  // constructor error, or null
};

class S2PCases : public BlocksTest, public ::testing::WithParamInterface<S2PCase> {};

// The converter is built before the run and the log is read after it, so the error count covers
// both. A refused first vector must not be reported again while samples flow.
TEST_P(S2PCases, GathersWithOneCycleLag) {
  const S2PCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Serial2Parallel converter(master, c.N, c.n, c.first);
  EXPECT_EQ(Convert(master, converter, c.n, c.in), c.out);
  if (c.error) {
    ASSERT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
    EXPECT_TRUE(log_.HasError("Sgl::u::Serial2Parallel", c.error));
  } else {
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  }
}

// The output clock ticks on master cycles 0, N, 2N and so on, and each tick sends the vector
// gathered before it. With N = 3 and seven samples the ticks on cycles 0, 3 and 6 give zeros, then
// 1 2 3, then 4 5 6; sample 7 stays in an unfinished vector. N = 1 has no lag, so its first vector
// {8} does not appear and is no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, S2PCases,
    ::testing::Values(S2PCase{"N3_first_vector_zeros",
                              3,
                              1,
                              {},
                              Floats({1, 2, 3, 4, 5, 6, 7}),
                              Floats({0, 0, 0, 1, 2, 3, 4, 5, 6}),
                              nullptr},
                      S2PCase{"N2_complex_samples",
                              2,
                              2,
                              {},
                              Floats({1, -1, 2, -2, 3, -3, 4, -4, 5, -5}),
                              Floats({0, 0, 0, 0, 1, -1, 2, -2, 3, -3, 4, -4}),
                              nullptr},
                      S2PCase{"first_vector_emitted_unchanged", 2, 1, Floats({8, 9}),
                              Floats({1, 2, 3}), Floats({8, 9, 1, 2}), nullptr},
                      S2PCase{"wrong_first_vector_gives_zeros", 2, 1, Floats({8, 9, 10}),
                              Floats({1, 2, 3}), Floats({0, 0, 1, 2}),
                              "Wrong size of first_output_vector"},
                      S2PCase{"N1_passes_same_instant", 1, 1, Floats({8}), Floats({1, 2, 3}),
                              Floats({1, 2, 3}), nullptr}),
    [](const ::testing::TestParamInfo<S2PCase>& info) { return info.param.name; });

// Line numbers count from 0, whereas the numbers inside port names count from 1.
struct PortCase {
  const char* name;
  std::vector<unsigned> lines;  // empty: the port must not exist
};

TEST_F(BlocksTest, Serial2ParallelPortsAndClock) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Serial2Parallel pairs(master, 2, 2);
  EXPECT_EQ(pairs.GetName(), "Serial2Parallel");
  EXPECT_EQ(pairs.GetOutputClock(0), Sgl::Clock::GetClock(master, 1, 2));
  const PortCase outputs[] = {{"out", {0, 1, 2, 3}}, {"out1", {0, 1}}, {"out1.re", {0}},
                              {"out1.im", {1}},      {"out1[2]", {1}}, {"out2", {2, 3}},
                              {"out2[1]", {2}},      {"out2.im", {3}}};
  for (const PortCase& p : outputs) EXPECT_EQ(pairs.Output(p.name).Outputs, p.lines) << p.name;
  const PortCase inputs[] = {
      {"in", {0, 1}}, {"in.re", {0}}, {"in.im", {1}}, {"in1", {0}}, {"in2", {1}}};
  for (const PortCase& p : inputs) EXPECT_EQ(pairs.Input(p.name).Inputs, p.lines) << p.name;
  EXPECT_FALSE(pairs.SetConstInput("in1", 1.0f));

  // With n = 1 there is no imaginary line, so ".im" yields a null port, and "out3" and "out3[1]"
  // are the same line.
  Sgl::u::Serial2Parallel single(master, 3, 1);
  EXPECT_TRUE(single.Input("in.im").is_null());
  EXPECT_TRUE(single.Output("out2.im").is_null());
  EXPECT_EQ(single.Output("out3").Outputs, std::vector<unsigned>({2}));
  EXPECT_EQ(single.Output("out3[1]").Outputs, std::vector<unsigned>({2}));
}

struct P2SCase {
  const char* name;
  unsigned P, n;
  bool reversed;
  std::vector<Sgl::Float> in, out;
};

class P2SCases : public BlocksTest, public ::testing::WithParamInterface<P2SCase> {};

TEST_P(P2SCases, EmitsGroupsInOrder) {
  const P2SCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Parallel2Serial converter(master, c.P, c.n, c.reversed);
  EXPECT_EQ(Convert(master, converter, c.P * c.n, c.in), c.out);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// Reversal swaps whole groups and keeps the line order inside each: P2_complex_reversed turns 1 -1
// 2 -2 into 2 -2 and then 1 -1, so a real part still precedes its imaginary part. Unlike
// serial-to-parallel there is no lag, and all the input values come out.
INSTANTIATE_TEST_SUITE_P(
    Cases, P2SCases,
    ::testing::Values(
        P2SCase{"P3_natural", 3, 1, false, Floats({1, 2, 3, 4, 5, 6}), Floats({1, 2, 3, 4, 5, 6})},
        // "in" lists the last group first, so the feeder's first line is emitted last.
        P2SCase{"P3_reversed", 3, 1, true, Floats({1, 2, 3, 4, 5, 6}), Floats({3, 2, 1, 6, 5, 4})},
        P2SCase{"P2_complex", 2, 2, false, Floats({1, -1, 2, -2}), Floats({1, -1, 2, -2})},
        P2SCase{"P2_complex_reversed", 2, 2, true, Floats({1, -1, 2, -2}), Floats({2, -2, 1, -1})},
        P2SCase{"P1_passes", 1, 1, false, Floats({4, 5}), Floats({4, 5})}),
    [](const ::testing::TestParamInfo<P2SCase>& info) { return info.param.name; });

TEST_F(BlocksTest, Parallel2SerialPortsAndReadiness) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Parallel2Serial natural(master, 3, 2);
  EXPECT_EQ(natural.GetName(), "Parallel2Serial");
  // The output clock has three cycles per master cycle, one for each group.
  EXPECT_EQ(natural.GetOutputClock(0), Sgl::Clock::GetClock(master, 3, 1));
  const PortCase inputs[] = {{"in", {0, 1, 2, 3, 4, 5}},
                             {"in2", {2, 3}},
                             {"in2.im", {3}},
                             {"in2[1]", {2}},
                             {"in3.re", {4}}};
  for (const PortCase& p : inputs) EXPECT_EQ(natural.Input(p.name).Inputs, p.lines) << p.name;
  const PortCase outputs[] = {{"out", {0, 1}}, {"out.re", {0}}, {"out.im", {1}}, {"out2", {1}}};
  for (const PortCase& p : outputs) EXPECT_EQ(natural.Output(p.name).Outputs, p.lines) << p.name;
  // Before group 0 of an input cycle has arrived the output side is not ready.
  EXPECT_FALSE(Sgl::u::Parallel2Serial::OutputExecute(&natural, master));

  Sgl::u::Parallel2Serial reversed(master, 3, 2, true);
  const PortCase reversed_inputs[] = {
      {"in", {4, 5, 2, 3, 0, 1}}, {"in1", {4, 5}}, {"in1.im", {5}}, {"in3[2]", {1}}};
  for (const PortCase& p : reversed_inputs)
    EXPECT_EQ(reversed.Input(p.name).Inputs, p.lines) << p.name;

  Sgl::u::Parallel2Serial single(master, 2, 1);
  EXPECT_TRUE(single.Output("out.im").is_null());
  EXPECT_TRUE(single.Input("in1.im").is_null());
}

// Serial -> parallel -> serial gives the stream back, N samples (one vector cycle) late.
TEST_F(BlocksTest, SerialParallelRoundTrip) {
  for (unsigned n : {1u, 2u}) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    const unsigned N = 4;
    Sgl::u::Serial2Parallel s2p(master, N, n);
    // The second converter is clocked by the first one's output, a quarter of the master rate, and
    // multiplies it by 4 again. The sink must therefore end up on the master clock itself.
    Sgl::u::Parallel2Serial p2s(s2p.GetOutputClock(0), N, n);
    std::vector<Sgl::Float> stream;
    for (unsigned i = 1; i <= 10 * N * n; ++i) stream.push_back(static_cast<Sgl::Float>(i));
    FrameSource source(master, n, stream);
    RecordingSink sink(n);
    ASSERT_TRUE(source.Output("out") >> s2p.Input("in"));
    ASSERT_TRUE(s2p.Output("out") >> p2s.Input("in"));
    ASSERT_TRUE(p2s.Output("out") >> sink.Input("in"));
    EXPECT_EQ(sink.GetBlockInputClock(0), master);
    EXPECT_EQ(Sgl::Clock::Execute(master, stream.size() / n), 0u);
    // The stream follows one vector of zeros, and its last vector is still held when the run ends.
    // For n = 1 that means four zeros and then 1 to 36 of the 40 samples.
    std::vector<Sgl::Float> expected(N * n, 0.0f);
    expected.insert(expected.end(), stream.begin(), stream.end() - N * n);
    EXPECT_EQ(sink.All(), expected) << "n = " << n;
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
    Sgl::Clock::FreeClocks();
  }
}

// --- Refused configurations --------------------------------------------------------------------

struct RefusedCase {
  const char* name;
  bool parallel_to_serial;
  bool with_clock;
  unsigned factor, lines;
  const char* source;
  const char* message;
};

class RefusedConverters : public BlocksTest, public ::testing::WithParamInterface<RefusedCase> {};

// One error at construction; fed samples are dropped, nothing is emitted and the domain runs
// on without a stuck source.
TEST_P(RefusedConverters, LogAndDropInput) {
  const RefusedCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr clock = c.with_clock ? master : nullptr;
  std::unique_ptr<Sgl::Block> block;
  if (c.parallel_to_serial)
    block.reset(new Sgl::u::Parallel2Serial(clock, c.factor, c.lines));
  else
    block.reset(new Sgl::u::Serial2Parallel(clock, c.factor, c.lines));
  ASSERT_EQ(log_.lines().size(), 1u) << log_.Dump();
  EXPECT_TRUE(log_.HasError(c.source, c.message)) << log_.Dump();
  EXPECT_EQ(log_.lines()[0].message, c.message);
  EXPECT_EQ(block->GetNoOfOutputs(), 0u);
  // Drops the construction error, so that the count after the run sees only what the run itself
  // logs.
  log_.clear();

  // A refused block may still have input lines. If it has none, the source gets one line and stays
  // unconnected, and the log is not checked after the run.
  const unsigned lines = block->GetNoOfInputs();
  FrameSource source(master, lines == 0 ? 1 : lines, Floats({1, 2, 3, 4}));
  if (lines > 0) {
    EXPECT_TRUE(source.Output("out") >> block->Input("in"));
  }
  EXPECT_EQ(Sgl::Clock::Execute(master, 4), 0u);
  if (lines > 0) {
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  }
}

// The two size cases sit at the limits of 32-bit arithmetic. 33554432 * 64 is exactly 2^31, the
// smallest refused product. 67108864 * 64 is 2^32, which would wrap to 0 in 32 bits, so the
// product must be formed in a wider type for the message to show 4294967296.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedConverters,
    ::testing::Values(
        RefusedCase{"S2P_factor_0", false, true, 0, 1, "Sgl::u::Serial2Parallel",
                    "NoOfParallelOutputs must be at least 1"},
        RefusedCase{"S2P_no_lines", false, true, 2, 0, "Sgl::u::Serial2Parallel",
                    "NoOfLinesPerInput must be at least 1"},
        RefusedCase{"S2P_no_clock", false, false, 2, 1, "Sgl::u::Serial2Parallel",
                    "Undefined InputClock"},
        RefusedCase{"S2P_too_many_lines", false, true, 33554432, 64, "Sgl::u::Serial2Parallel",
                    "NoOfParallelOutputs * NoOfLinesPerInput (=2147483648) must be below 2^31"},
        RefusedCase{"P2S_too_many_lines", true, true, 67108864, 64, "Sgl::u::Parallel2Serial",
                    "NoOfParallelInputs * NoOfLinesPerInput (=4294967296) must be below 2^31"},
        RefusedCase{"P2S_factor_0", true, true, 0, 2, "Sgl::u::Parallel2Serial",
                    "NoOfParallelInputs must be at least 1"},
        RefusedCase{"P2S_no_lines", true, true, 3, 0, "Sgl::u::Parallel2Serial",
                    "NoOfLinesPerInput must be at least 1"},
        RefusedCase{"P2S_no_clock", true, false, 3, 1, "Sgl::u::Parallel2Serial",
                    "Undefined InputClock"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
