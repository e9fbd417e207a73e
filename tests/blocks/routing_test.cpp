// Selector, switch, cross switch, multiplexer and demultiplexer.
#include <limits>

#include "drive_util.h"

namespace {

using sgltest::Arrivals;
using sgltest::BlocksTest;
using sgltest::Drive;
using sgltest::DriveLines;
using sgltest::Floats;
using sgltest::Lines;

const Sgl::Float kNaN = std::numeric_limits<Sgl::Float>::quiet_NaN();

// ---------------------------------------------------------------------------------------------
// Selector

struct SelectorCase {
  const char* name;
  bool complex;
  // Number of data inputs without the index; a complex input takes two lines.
  unsigned inputs;
  // The index value that selects in1.
  int offset;
  std::vector<std::string> ports;  // "ind" and the data lines, source order
  // One value per port and cycle, in the order of ports, with the cycles following one another.
  std::vector<Sgl::Float> frames;
  std::vector<Sgl::Float> expected;
};

class SelectorCases : public BlocksTest, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(SelectorCases, Selects) {
  const SelectorCase& c = GetParam();
  Sgl::u::Selector selector(c.complex, c.inputs, c.offset);
  EXPECT_EQ(Drive(selector, c.ports, c.frames), c.expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

const std::vector<std::string> kFive{"ind", "in1", "in2", "in3", "in4", "in5"};
// Input k carries 10 * k, so the output value tells which input was chosen.
std::vector<Sgl::Float> FiveWith(Sgl::Float ind) { return {ind, 10, 20, 30, 40, 50}; }

// The chosen position is floor(ind) - offset, counted from 0, and a position outside the inputs
// takes the last one. 2.7 with offset 1 gives 2 - 1 = 1, so in2 with 20; 1 with offset -2 gives 3,
// so in4 with 40. -0.5 has to round down to -1 and take the last input, whereas cutting off the
// fraction would give 0 and in1. In every_cycle_anew the index lies between the data lines, and
// its values 1 and 0 pick 2 and then 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectorCases,
    ::testing::Values(
        SelectorCase{"rounds_down", false, 5, 1, kFive, FiveWith(2.7f), Floats({20})},
        SelectorCase{"first", false, 5, 1, kFive, FiveWith(1), Floats({10})},
        SelectorCase{"below_offset_takes_last", false, 5, 1, kFive, FiveWith(0), Floats({50})},
        SelectorCase{"beyond_takes_last", false, 5, 1, kFive, FiveWith(9), Floats({50})},
        SelectorCase{"negative_fraction", false, 5, 0, kFive, FiveWith(-0.5f), Floats({50})},
        // Not convertible to int: out of range, never an undefined conversion.
        SelectorCase{"nan_takes_last", false, 5, 1, kFive, FiveWith(kNaN), Floats({50})},
        SelectorCase{"huge_takes_last", false, 5, 1, kFive, FiveWith(1e10f), Floats({50})},
        SelectorCase{"huge_negative_takes_last", false, 5, -3, kFive, FiveWith(-1e10f),
                     Floats({50})},
        SelectorCase{"negative_offset", false, 5, -2, kFive, FiveWith(1), Floats({40})},
        SelectorCase{"every_cycle_anew",
                     false,
                     2,
                     0,
                     {"in1", "ind", "in2"},
                     Floats({1, 1, 2, 3, 0, 4}),
                     Floats({2, 3})},
        SelectorCase{"complex_pair",
                     true,
                     2,
                     0,
                     {"ind", "in1.re", "in1.im", "in2.re", "in2.im"},
                     Floats({1, 1, 2, 3, 4, 0, 5, 6, 7, 8}),
                     Floats({3, 4, 5, 6})}),
    [](const ::testing::TestParamInfo<SelectorCase>& info) { return info.param.name; });

TEST_F(BlocksTest, SelectorLayoutAndWaitForIndex) {
  Sgl::u::Selector cplx(true, 2, 1);
  EXPECT_EQ(cplx.GetName(), "Selector");
  EXPECT_EQ(cplx.Input("ind").Inputs, Lines({0}));
  EXPECT_EQ(cplx.Input("in2").Inputs, Lines({3, 4}));
  EXPECT_EQ(cplx.Input("in2.im").Inputs, Lines({4}));
  EXPECT_EQ(cplx.Output("out").Outputs, Lines({0, 1}));
  // The index cannot be set to a constant; it has to arrive as a signal.
  EXPECT_FALSE(cplx.SetConstInput("ind", 1.0f));
  // The overload without the complex flag builds a real selector, where input k is simply line k.
  Sgl::u::Selector real(3, 0);
  EXPECT_EQ(real.Input("in3.re").Inputs, Lines({3}));
  EXPECT_EQ(real.Output("out.re").Outputs, Lines({0}));
  // Data without its index sample: nothing is emitted.
  EXPECT_TRUE(Drive(real, {"in1", "in2", "in3"}, Floats({1, 2, 3})).empty());
}

TEST_F(BlocksTest, SelectorWithoutDataInputsEmitsZero) {
  Sgl::u::Selector selector(0, 0);
  EXPECT_TRUE(log_.HasError("Sgl::u::Selector::Selector",
                            "NumberOfInputs == 0 - no data input to select, the block emits 0.0"))
      << log_.Dump();
  // Only the index line is left, and it still drives the block: two index samples give two zeros.
  EXPECT_EQ(Drive(selector, {"ind"}, Floats({0, 3})), Floats({0, 0}));
  Sgl::u::Selector cplx(true, 0, 0);
  // One index sample gives two zeros here, one for each line of the complex output.
  EXPECT_EQ(Drive(cplx, {"ind"}, Floats({1})), Floats({0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Switch

struct SwitchCase {
  const char* name;
  bool complex;
  unsigned inputs, outputs;
  // Pairs of input and output counted from 0, unlike the port names: {1, 0} leads in2 to out1.
  std::vector<std::pair<unsigned, unsigned>> selects;  // applied in order before the run
  std::vector<std::string> in_ports, out_ports;
  std::vector<Sgl::Float> frames;
  // Pairs of output line and value in order of arrival. Lines that receive nothing do not appear,
  // so an empty list means the switch stayed silent.
  Arrivals expected;
};

class SwitchCases : public BlocksTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchCases, Routes) {
  const SwitchCase& c = GetParam();
  Sgl::u::Switch sw(c.complex, c.inputs, c.outputs);
  // Each call replaces the selection before it. In input_out_of_range the valid {1, 0} is followed
  // by {2, 0}, and the expected silence shows that the invalid call does not leave the old route
  // in place.
  for (const auto& s : c.selects) sw.Select(s.first, s.second);
  EXPECT_EQ(DriveLines(sw, c.in_ports, c.frames, c.out_ports), c.expected);
  // Out-of-range selections are part of the cases, so they must open the switch without logging an
  // error.
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

const std::vector<std::string> kIn2{"in1", "in2"};
const std::vector<std::string> kOut3{"out1", "out2", "out3"};
const std::vector<std::string> kCplxIn2{"in1.re", "in1.im", "in2.re", "in2.im"};
const std::vector<std::string> kCplxOut2{"out1.re", "out1.im", "out2.re", "out2.im"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchCases,
    ::testing::Values(
        SwitchCase{"never_selected", false, 2, 3, {}, kIn2, kOut3, Floats({5, 7}), {}},
        SwitchCase{"second_to_first",
                   false,
                   2,
                   3,
                   {{1, 0}},
                   kIn2,
                   kOut3,
                   Floats({5, 7, 1, 2}),
                   {{0, 7.0f}, {0, 2.0f}}},
        SwitchCase{
            "first_to_last", false, 2, 3, {{0, 2}}, kIn2, kOut3, Floats({5, 7}), {{2, 5.0f}}},
        SwitchCase{
            "input_out_of_range", false, 2, 3, {{1, 0}, {2, 0}}, kIn2, kOut3, Floats({5, 7}), {}},
        SwitchCase{"output_out_of_range", false, 2, 3, {{1, 3}}, kIn2, kOut3, Floats({5, 7}), {}},
        SwitchCase{"complex_to_second",
                   true,
                   2,
                   2,
                   {{0, 1}},
                   kCplxIn2,
                   kCplxOut2,
                   Floats({1, 2, 3, 4}),
                   {{2, 1.0f}, {3, 2.0f}}},
        SwitchCase{"zero_counts_become_one",
                   false,
                   0,
                   0,
                   {{0, 0}},
                   {"in1"},
                   {"out1"},
                   Floats({9}),
                   {{0, 9.0f}}}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

TEST_F(BlocksTest, SwitchLayout) {
  Sgl::u::Switch sw(true, 2, 3);
  EXPECT_EQ(sw.GetName(), "Switch");
  EXPECT_EQ(sw.GetNoOfInputs(), 4u);
  EXPECT_EQ(sw.GetNoOfOutputs(), 6u);
  EXPECT_EQ(sw.Input("in2").Inputs, Lines({2, 3}));
  // Each complex output takes two lines, so out3 starts at 4 and its imaginary part is 5.
  EXPECT_EQ(sw.Output("out3.im").Outputs, Lines({5}));
  // There is no name for all inputs or all outputs together; each port has to be connected by its
  // number.
  EXPECT_TRUE(sw.Input("in").is_null());
  EXPECT_TRUE(sw.Output("out").is_null());
  EXPECT_FALSE(sw.SetConstInput("in1", 1.0f));
}

// ---------------------------------------------------------------------------------------------
// CrossSwitch

struct CrossCase {
  const char* name;
  bool complex;
  std::vector<Sgl::Float> frames;  // state, then the data lines
  // Pairs of output line and value in order of arrival.
  Arrivals expected;
};

class CrossSwitchCases : public BlocksTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(CrossSwitchCases, Routes) {
  const CrossCase& c = GetParam();
  Sgl::u::CrossSwitch cs(c.complex);
  // The ports are listed in line order with the state first, so that each frame can be read as
  // state, in1, in2.
  const std::vector<std::string> in =
      c.complex ? std::vector<std::string>{"state", "in1.re", "in1.im", "in2.re", "in2.im"}
                : std::vector<std::string>{"state", "in1", "in2"};
  const std::vector<std::string> out =
      c.complex ? std::vector<std::string>{"out1.re", "out1.im", "out2.re", "out2.im"}
                : std::vector<std::string>{"out1", "out2"};
  EXPECT_EQ(DriveLines(cs, in, c.frames, out), c.expected);
}

// Only a state above zero crosses the inputs, so 0.5 is enough while 0 and -1 go straight. NaN
// goes straight as well, because a comparison with it is false. Crossing swaps whole complex
// pairs: 1, 2, 3, 4 becomes 3, 4, 1, 2 with real before imaginary in each pair. The output lines
// are served in ascending order in both positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrossSwitchCases,
    ::testing::Values(CrossCase{"crossed", false, Floats({0.5, 1, 2}), {{0, 2.0f}, {1, 1.0f}}},
                      CrossCase{"zero_straight", false, Floats({0, 1, 2}), {{0, 1.0f}, {1, 2.0f}}},
                      CrossCase{
                          "negative_straight", false, Floats({-1, 1, 2}), {{0, 1.0f}, {1, 2.0f}}},
                      CrossCase{"nan_straight", false, {kNaN, 1, 2}, {{0, 1.0f}, {1, 2.0f}}},
                      CrossCase{"complex_straight",
                                true,
                                Floats({0, 1, 2, 3, 4}),
                                {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}, {3, 4.0f}}},
                      CrossCase{"complex_crossed",
                                true,
                                Floats({1, 1, 2, 3, 4}),
                                {{0, 3.0f}, {1, 4.0f}, {2, 1.0f}, {3, 2.0f}}}),
    [](const ::testing::TestParamInfo<CrossCase>& info) { return info.param.name; });

TEST_F(BlocksTest, CrossSwitchLayout) {
  Sgl::u::CrossSwitch cs(true);
  EXPECT_EQ(cs.GetName(), "CrossSwitch");
  EXPECT_EQ(cs.Input("state").Inputs, Lines({0}));
  // The state line shifts the inputs by one, so in2 is 3 and 4, while out2 below is 2 and 3.
  EXPECT_EQ(cs.Input("in2").Inputs, Lines({3, 4}));
  EXPECT_EQ(cs.Output("out2").Outputs, Lines({2, 3}));
  EXPECT_FALSE(cs.SetConstInput("state", 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Multiplexer and demultiplexer

struct MuxCase {
  const char* name;
  bool complex;
  unsigned inputs;    // as given to the constructor
  unsigned channels;  // after the minimum of 2
};

class MultiplexerReference : public BlocksTest, public ::testing::WithParamInterface<MuxCase> {};

TEST_P(MultiplexerReference, InterleavesOnAFasterClock) {
  const MuxCase& c = GetParam();
  const unsigned width = c.complex ? 2 : 1;
  // Counted from channels, not inputs: a multiplexer asked for one input has two, and the source
  // must feed both.
  const unsigned lines = c.channels * width;
  const size_t cycles = 7;
  const std::vector<Sgl::Float> x = sgltest::Noise(cycles * lines, 11 + c.channels);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Multiplexer mux(master, c.complex, c.inputs);
  // The output clock runs channels times as fast as the parent. With three real inputs, 7 master
  // cycles give 21 output samples.
  EXPECT_EQ(mux.GetOutputClock(0), Sgl::Clock::GetClock(master, c.channels, 1));
  sgltest::FrameSource source(master, lines, x);
  sgltest::RecordingSink sink(width);
  ASSERT_TRUE(source.Output("out") >> mux.Input("in"));
  ASSERT_TRUE(mux.Output("out") >> sink.Input("in"));
  // The sink was built without a clock and takes over the one of the output it is connected to.
  EXPECT_EQ(sink.GetBlockInputClock(0), mux.GetOutputClock(0));
  EXPECT_EQ(Sgl::Clock::Execute(master, cycles), 0u);
  const std::vector<double> ref =
      sgltest::RunOracle("interleave.py", {sgltest::ToDouble(x)},
                         {"mux", std::to_string(c.channels), std::to_string(width)});
  EXPECT_EQ(sgltest::ToDouble(sink.All()), ref);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiplexerReference,
                         ::testing::Values(MuxCase{"real3", false, 3, 3},
                                           MuxCase{"complex2", true, 2, 2},
                                           MuxCase{"one_becomes_two", false, 1, 2},
                                           MuxCase{"complex_zero_becomes_two", true, 0, 2}),
                         [](const ::testing::TestParamInfo<MuxCase>& info) {
                           return info.param.name;
                         });

class DemultiplexerReference : public BlocksTest, public ::testing::WithParamInterface<MuxCase> {};

TEST_P(DemultiplexerReference, DistributesInTurn) {
  const MuxCase& c = GetParam();
  const unsigned width = c.complex ? 2 : 1;
  // The extra sample starts a fifth round that only the first channel gets, so the channels end
  // with different lengths: 9 samples on two channels split into 5 and 4.
  const size_t cycles = 4 * c.channels + 1;
  const std::vector<Sgl::Float> x = sgltest::Noise(cycles * width, 5 + c.channels);
  Sgl::u::Demultiplexer demux(c.complex, c.inputs);
  const std::vector<std::string> in =
      c.complex ? std::vector<std::string>{"in.re", "in.im"} : std::vector<std::string>{"in"};
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::FrameSource source(master, width, x);
  sgltest::RecordingSink sink(c.channels * width);
  // The source numbers its lines from 1, so out1 goes to the real part and out2 to the imaginary
  // part.
  for (unsigned k = 0; k < width; ++k)
    ASSERT_TRUE(source.Output("out" + std::to_string(k + 1)) >> demux.Input(in[k]));
  ASSERT_TRUE(demux.Output("out") >> sink.Input("in"));
  // The outputs run on a clock c.channels times slower.
  EXPECT_EQ(sink.GetBlockInputClock(0), Sgl::Clock::GetClock(master, 1, c.channels));
  Sgl::Clock::Execute(master, cycles);
  std::vector<Sgl::Float> per_channel;
  for (unsigned ch = 0; ch < c.channels; ++ch) {
    const std::vector<Sgl::Float> re = sink.Line(ch * width);
    for (size_t i = 0; i < re.size(); ++i) {
      per_channel.push_back(re[i]);
      if (c.complex) per_channel.push_back(sink.Line(ch * width + 1)[i]);
    }
  }
  const std::vector<double> ref =
      sgltest::RunOracle("interleave.py", {sgltest::ToDouble(x)},
                         {"demux", std::to_string(c.channels), std::to_string(width)});
  EXPECT_EQ(sgltest::ToDouble(per_channel), ref);
}

INSTANTIATE_TEST_SUITE_P(Cases, DemultiplexerReference,
                         ::testing::Values(MuxCase{"real2", false, 2, 2},
                                           MuxCase{"complex3", true, 3, 3},
                                           MuxCase{"zero_becomes_two", false, 0, 2}),
                         [](const ::testing::TestParamInfo<MuxCase>& info) {
                           return info.param.name;
                         });

TEST_F(BlocksTest, DemultiplexerSendsEachSampleInItsInstant) {
  Sgl::u::Demultiplexer demux(false, 2);
  EXPECT_EQ(demux.GetName(), "Demultiplexer");
  EXPECT_EQ(demux.Output("out2.re").Outputs, Lines({1}));
  EXPECT_EQ(demux.Output("out").Outputs, Lines({0, 1}));
  EXPECT_FALSE(demux.SetConstInput("in", 1.0f));
  // The arrivals alternate between the lines in input order, so a sample is passed on at once and
  // not held until its round is complete.
  EXPECT_EQ(DriveLines(demux, {"in"}, Floats({1, 2, 3, 4}), {"out1", "out2"}),
            (Arrivals{{0, 1.0f}, {1, 2.0f}, {0, 3.0f}, {1, 4.0f}}));
}

// Demultiplexed and multiplexed again on the slower clock: the samples come back in order and
// without delay.
TEST_F(BlocksTest, DemultiplexerIntoMultiplexerRestoresTheStream) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  const std::vector<Sgl::Float> x = Floats({1, 2, 3, 4, 5, 6});
  sgltest::FrameSource source(master, 1, x);
  Sgl::u::Demultiplexer demux(false, 2);
  // The multiplexer runs on half the master rate and doubles it at its output, which leads back to
  // the master clock. GetClock yields that same clock object, so the pointers can be compared.
  Sgl::u::Multiplexer mux(Sgl::Clock::GetClock(master, 1, 2), false, 2);
  EXPECT_EQ(mux.GetOutputClock(0), master);
  sgltest::RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out") >> demux.Input("in"));
  ASSERT_TRUE(demux.Output("out") >> mux.Input("in"));
  ASSERT_TRUE(mux.Output("out") >> sink.Input("in"));
  EXPECT_EQ(Sgl::Clock::Execute(master, 6), 0u);
  // Six cycles carry the rounds 1 2, 3 4 and 5 6. Equality with x also rules out a delay, which
  // would put other values in front or lose the last ones.
  EXPECT_EQ(sink.All(), x);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BlocksTest, MultiplexerLayoutAndRefusal) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::Multiplexer mux(master, true, 2);
  EXPECT_EQ(mux.GetName(), "Multiplexer");
  EXPECT_EQ(mux.Input("in2").Inputs, Lines({2, 3}));
  EXPECT_EQ(mux.Input("in2.re").Inputs, Lines({2}));
  EXPECT_EQ(mux.Input("in").Inputs, Lines({0, 1, 2, 3}));
  EXPECT_EQ(mux.Output("out.im").Outputs, Lines({1}));
  EXPECT_FALSE(mux.SetConstInput("in1", 1.0f));

  Sgl::u::Multiplexer orphan(nullptr, false, 3);
  EXPECT_TRUE(log_.HasError("Sgl::u::Multiplexer", "Undefined ParentClock")) << log_.Dump();
  // Without a parent clock there is no output clock to derive, but the input ports are still set
  // up and can be looked up by name.
  EXPECT_EQ(orphan.GetOutputClock(0), nullptr);
  EXPECT_EQ(orphan.Input("in3").Inputs, Lines({2}));
}

}  // namespace
