// Adder, gain and user-function block.
#include <functional>
#include <memory>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using sgltest::PlaybackSource;
using sgltest::RecordingSink;

// ---------------------------------------------------------------------------------------------
// Addition

struct Link {
  unsigned source_line;  // line of the PlaybackSource
  const char* port;      // one-line input port of the block
};

struct AdditionCase {
  const char* name;
  std::function<std::unique_ptr<Sgl::u::Addition>()> make;
  std::vector<Link> links;
  std::vector<std::pair<const char*, Sgl::Complex>> constants;  // im used for two-line constants
  std::vector<Sgl::Float> frames;
  std::vector<Sgl::Float> expected;  // everything "out" emitted, in order
};

class AdditionCases : public BlocksTest, public ::testing::WithParamInterface<AdditionCase> {};

TEST_P(AdditionCases, Sums) {
  const AdditionCase& c = GetParam();
  std::unique_ptr<Sgl::u::Addition> add = c.make();
  for (const auto& constant : c.constants) {
    // SetConstInput has a real and a complex form. The complex one is chosen by the "cplx" prefix
    // or a non-zero imaginary part, so "in2" with 1.5 goes in as a real number.
    if (std::string(constant.first).find("cplx") == 0 || constant.second.im != 0.0f)
      ASSERT_TRUE(add->SetConstInput(constant.first, constant.second));
    else
      ASSERT_TRUE(add->SetConstInput(constant.first, constant.second.re));
  }
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // This is 0 when the inputs are all constant. The source then still gets one line, which keeps
  // something playing on the clock and avoids a division by zero below.
  const unsigned lines = static_cast<unsigned>(c.links.size());
  PlaybackSource source(master, lines == 0 ? 1 : lines, c.frames);
  RecordingSink sink(add->GetNoOfOutputs());
  for (const Link& link : c.links)
    ASSERT_TRUE(source.Output("out" + std::to_string(link.source_line + 1)) >>
                add->Input(link.port))
        << link.port;
  ASSERT_TRUE(add->Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, c.frames.size() / (lines == 0 ? 1 : lines));
  EXPECT_EQ(sink.All(), c.expected);
}

// The weight arrays have static storage, so factories without captures can name them and the
// pointers outlive the blocks. These give 2 * 3 - 1 * 1 = 5.
Sgl::Float kRealWeights[] = {2, -1};
// A single real weight scales both parts of a complex input: 2 * 1 + 3 * (2 + 4i) = 8 + 12i.
Sgl::Float kMixedRealWeights[] = {2, 3};
// Complex weights turn real inputs into a complex sum, which makes the output two lines wide: 7 *
// i + 5 * 1 = 5 + 7i.
Sgl::Complex kSwapWeights[] = {Sgl::Complex(0.0f, 1.0f), Sgl::Complex(1.0f, 0.0f)};
// A quarter turn: i * (2 + 3i) = -3 + 2i.
Sgl::Complex kRotate[] = {Sgl::Complex(0.0f, 1.0f)};
Sgl::Complex kRotateAndDouble[] = {Sgl::Complex(0.0f, 1.0f), Sgl::Complex(2.0f, 0.0f)};

// The case names become part of the test names, so they must be unique and use letters, digits and
// underscores. The last case runs two ticks and expects nothing: a sum is triggered by an arriving
// sample, and constants send none.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdditionCases,
    ::testing::Values(
        AdditionCase{"two_real",
                     [] { return std::make_unique<Sgl::u::Addition>(2u, 0u); },
                     {{0, "in1"}, {1, "in2"}},
                     {},
                     Floats({1, 2.5, 10, 20}),
                     Floats({3.5, 30})},
        AdditionCase{"constant_second_input",
                     [] { return std::make_unique<Sgl::u::Addition>(2u); },
                     {{0, "in1"}},
                     {{"in2", Sgl::Complex(1.5f)}},
                     Floats({1, 2, 3}),
                     Floats({2.5, 3.5, 4.5})},
        // With one real line the complex input sits on lines 1 (re) and 2 (im).
        AdditionCase{"real_and_complex",
                     [] { return std::make_unique<Sgl::u::Addition>(1u, 1u); },
                     {{0, "in1"}, {1, "in2.re"}, {2, "in2.im"}},
                     {},
                     Floats({1, 2, 3}),
                     Floats({3, 3})},
        AdditionCase{"real_weights",
                     [] { return std::make_unique<Sgl::u::Addition>(2u, kRealWeights); },
                     {{0, "in1"}, {1, "in2"}},
                     {},
                     Floats({3, 1}),
                     Floats({5})},
        AdditionCase{"complex_weights_on_real_inputs",
                     [] { return std::make_unique<Sgl::u::Addition>(2u, kSwapWeights); },
                     {{0, "in1"}, {1, "in2"}},
                     {},
                     Floats({7, 5}),
                     Floats({5, 7})},
        AdditionCase{"complex_weight_rotates",
                     [] { return std::make_unique<Sgl::u::Addition>(0u, 1u, kRotate); },
                     {{0, "cplx_in1.re"}, {1, "cplx_in1.im"}},
                     {},
                     Floats({2, 3}),
                     Floats({-3, 2})},
        AdditionCase{"real_weights_on_mixed_inputs",
                     [] { return std::make_unique<Sgl::u::Addition>(1u, 1u, kMixedRealWeights); },
                     {{0, "in1"}, {1, "in2.re"}, {2, "in2.im"}},
                     {},
                     Floats({1, 2, 4}),
                     Floats({8, 12})},
        // (a, b)*(0, 1) + (1, 2)*(2, 0) with the constant folded in like a sample.
        AdditionCase{"complex_constant_weighted",
                     [] { return std::make_unique<Sgl::u::Addition>(0u, 2u, kRotateAndDouble); },
                     {{0, "in1.re"}, {1, "in1.im"}},
                     {{"cplx_in2", Sgl::Complex(1.0f, 2.0f)}},
                     Floats({3, 5}),
                     Floats({2 - 5, 4 + 3})},
        AdditionCase{"all_inputs_constant_never_emits",
                     [] { return std::make_unique<Sgl::u::Addition>(1u); },
                     {},
                     {{"in1", Sgl::Complex(4.0f)}},
                     Floats({0, 0}),
                     Floats({})}),
    [](const ::testing::TestParamInfo<AdditionCase>& info) { return info.param.name; });

TEST_F(BlocksTest, AdditionPortsAndNullWeights) {
  Sgl::u::Addition add(2u, 1u);
  EXPECT_EQ(add.GetName(), "Addition");
  EXPECT_EQ(add.Input("in1").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(add.Input("real_in2").Inputs, std::vector<unsigned>({1}));
  EXPECT_EQ(add.Input("in3").Inputs, std::vector<unsigned>({2, 3}));
  EXPECT_EQ(add.Input("cplx_in1.im").Inputs, std::vector<unsigned>({3}));
  EXPECT_EQ(add.Output("out").Outputs, std::vector<unsigned>({0, 1}));
  Sgl::u::Addition real_only(3u);
  EXPECT_EQ(real_only.Output("out").Outputs, std::vector<unsigned>({0}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  // The cast selects the constructor with real weights; a bare nullptr would fit the complex one
  // equally well. A null pointer is reported, but the block stays usable and adds with weight 1,
  // giving 1 + 2 = 3.
  Sgl::u::Addition unweighted(2u, static_cast<Sgl::Float_ptr>(nullptr));
  EXPECT_TRUE(log_.HasError("Sgl::u::Addition::Addition", "weights == NULL"));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, 2, Floats({1, 2}));
  RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out1") >> unweighted.Input("in1"));
  ASSERT_TRUE(source.Output("out2") >> unweighted.Input("in2"));
  ASSERT_TRUE(unweighted.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, 1);
  EXPECT_EQ(sink.All(), Floats({3}));
}

// ---------------------------------------------------------------------------------------------
// Amplifier

struct AmplifierCase {
  const char* name;
  std::function<std::unique_ptr<Sgl::u::Amplifier>()> make;
  unsigned in_lines;
  bool reversed;  // lines arrive from the last to the first
  std::vector<Sgl::Float> frames;
  std::vector<std::pair<unsigned, Sgl::Float>> expected;  // (output line, value) in emission order
};

class AmplifierCases : public BlocksTest, public ::testing::WithParamInterface<AmplifierCase> {};

// "in_all" and "out_all" cover the lines whatever the channel count, so one body serves real and
// complex channels. The tick count is samples divided by lines, so frames must hold whole sets.
TEST_P(AmplifierCases, ScalesAndEmitsInOrder) {
  const AmplifierCase& c = GetParam();
  std::unique_ptr<Sgl::u::Amplifier> amp = c.make();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, c.in_lines, c.frames, c.reversed);
  RecordingSink sink(amp->GetNoOfOutputs());
  ASSERT_TRUE(source.Output("out") >> amp->Input("in_all"));
  ASSERT_TRUE(amp->Output("out_all") >> sink.Input("in"));
  Sgl::Clock::Execute(master, c.frames.size() / c.in_lines);
  EXPECT_EQ(sink.arrivals(), c.expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

using Arrivals = std::vector<std::pair<unsigned, Sgl::Float>>;

// A complex gain emits in line order once the set is complete: (2 + 3i)(1 + 4i) = -10 + 11i, and
// for two channels i(1 + 2i) = -2 + i and i(3 + 4i) = -4 + 3i. On a real channel it widens one
// line to two, so 5 times i leaves as 0 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmplifierCases,
    ::testing::Values(
        AmplifierCase{"one_real_channel", [] { return std::make_unique<Sgl::u::Amplifier>(0.5f); },
                      1, false, Floats({2, 4}), Arrivals{{0, 1}, {0, 2}}},
        // Each sample leaves the moment it arrives: line 1 first when it arrives first.
        AmplifierCase{"two_real_channels_arrival_order",
                      [] { return std::make_unique<Sgl::u::Amplifier>(2.0f, 2u, false); }, 2, true,
                      Floats({1, 3}), Arrivals{{1, 6}, {0, 2}}},
        AmplifierCase{"real_gain_complex_channel",
                      [] { return std::make_unique<Sgl::u::Amplifier>(2.0f, 1u, true); }, 2, false,
                      Floats({1, -3}), Arrivals{{0, 2}, {1, -6}}},
        AmplifierCase{
            "complex_gain_real_channel",
            [] { return std::make_unique<Sgl::u::Amplifier>(Sgl::Complex(0.0f, 1.0f), 1u, false); },
            1, false, Floats({5}), Arrivals{{0, 0}, {1, 5}}},
        // (a, b)(g.re, g.im) after both lines, whichever arrives first.
        AmplifierCase{
            "complex_gain_complex_channel_reversed",
            [] { return std::make_unique<Sgl::u::Amplifier>(Sgl::Complex(2.0f, 3.0f), 1u, true); },
            2, true, Floats({1, 4}), Arrivals{{0, 2 - 12}, {1, 8 + 3}}},
        AmplifierCase{
            "two_complex_channels_wait_for_all",
            [] { return std::make_unique<Sgl::u::Amplifier>(Sgl::Complex(0.0f, 1.0f), 2u, true); },
            4, true, Floats({1, 2, 3, 4}), Arrivals{{0, -2}, {1, 1}, {2, -4}, {3, 3}}}),
    [](const ::testing::TestParamInfo<AmplifierCase>& info) { return info.param.name; });

TEST_F(BlocksTest, AmplifierPorts) {
  Sgl::u::Amplifier single(0.5f, 1, false);
  EXPECT_EQ(single.Input("in").Inputs, single.Input("in1").Inputs);
  EXPECT_EQ(single.Output("out").Outputs, single.Output("out1").Outputs);

  Sgl::u::Amplifier two(2.0f, 2, false);
  log_.clear();
  // With two real channels the bare name gives a null port, while with the three complex channels
  // further down it means the first channel.
  EXPECT_TRUE(two.Input("in").is_null());
  EXPECT_TRUE(two.Output("out").is_null());
  EXPECT_EQ(two.Input("in2").Inputs, std::vector<unsigned>({1}));
  EXPECT_EQ(two.Output("out_all").Outputs, std::vector<unsigned>({0, 1}));

  Sgl::u::Amplifier complex_channel(2.0f, 1, true);
  EXPECT_EQ(complex_channel.Input("in.im").Inputs, std::vector<unsigned>({1}));
  EXPECT_EQ(complex_channel.Output("out.im").Outputs, std::vector<unsigned>({1}));

  log_.clear();
  Sgl::u::Amplifier three(Sgl::Complex(1.0f, 1.0f), 3, true);
  EXPECT_EQ(three.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(three.Input("in3").Inputs, std::vector<unsigned>({4, 5}));
  EXPECT_EQ(three.Output("out").Outputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(three.Output("out3.im").Outputs, std::vector<unsigned>({5}));
  EXPECT_EQ(three.GetName(), "Amplifier");
  EXPECT_FALSE(three.SetConstInput("in1", 1.0f));
}

TEST_F(BlocksTest, AmplifierSetGain) {
  Sgl::u::Amplifier real(1.0f, 1, false);
  Sgl::u::Amplifier cplx(Sgl::Complex(1.0f, 1.0f), 1, false);
  // The error does not stop the change: the real part 2 is taken and the 5 dropped, which is why
  // the real block later turns 2 into 4.
  real.SetGain(Sgl::Complex(2.0f, 5.0f));
  EXPECT_TRUE(log_.HasError("Sgl::u::Amplifier::SetGain",
                            "Attemt to set complex gain factor for block with real gain factor"));
  // A real gain replaces the complex one as a whole, giving 3 + 0i; had the old imaginary part
  // stayed at 1, the second output would be 2 instead of 0.
  cplx.SetGain(3.0f);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, 1, Floats({2}));
  RecordingSink real_sink(1), cplx_sink(2);
  ASSERT_TRUE(source.Output("out") >> real.Input("in"));
  ASSERT_TRUE(source.Output("out") >> cplx.Input("in"));
  ASSERT_TRUE(real.Output("out") >> real_sink.Input("in"));
  ASSERT_TRUE(cplx.Output("out") >> cplx_sink.Input("in"));
  Sgl::Clock::Execute(master, 1);
  EXPECT_EQ(real_sink.All(), Floats({4}));
  EXPECT_EQ(cplx_sink.All(), Floats({6, 0}));
}

// ---------------------------------------------------------------------------------------------
// MyFunction

struct Call {
  unsigned inputs;
  std::vector<Sgl::Float> values;
  unsigned outputs;
  Sgl::void_ptr* slot;
  // Value of the slot on entry, before this call may change it.
  Sgl::void_ptr user_data;
  unsigned id;
};
// Global because the block takes a plain function pointer, which leaves no room for captured
// state. Tests that index the calls from 0 rely on SetUp emptying it.
std::vector<Call> g_calls;
int g_user_object = 0;

// Stores a pointer in the slot at creation, writes only output 0 (sum of the inputs) on odd
// calls, and records everything it sees.
void Recorder(unsigned inputs, Sgl::Float_ptr in, unsigned outputs, Sgl::Float_ptr out,
              Sgl::void_ptr* slot, unsigned id, Sgl::Component_ptr) {
  // Copying *slot ahead of the branch below matters: the creation call would otherwise record the
  // pointer it stores itself.
  Call call{inputs, {}, outputs, slot, *slot, id};
  if (inputs == Sgl::Callback_Init) {
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
    *slot = &g_user_object;
  } else if (inputs != Sgl::Callback_Delete) {
    Sgl::Float sum = 0;
    for (unsigned k = 0; k < inputs; ++k) {
      call.values.push_back(in[k]);
      sum += in[k];
    }
    // The current call is not recorded yet, so the size is its index. The creation call is index
    // 0, which makes processing calls 1 and 3 write and call 2 leave out[0] untouched.
    if (outputs > 0 && g_calls.size() % 2 == 1) out[0] = sum;
  }
  g_calls.push_back(call);
}

class MyFunctionTest : public BlocksTest {
 protected:
  void SetUp() override { g_calls.clear(); }
};

TEST_F(MyFunctionTest, CallsAndSlot) {
  std::vector<Sgl::Float> emitted;
  {
    // The creation call comes from the constructor and the deletion call from the destructor at
    // the end of this scope, so the count goes from 1 to 4 after three ticks and then to 5.
    Sgl::u::MyFunction block(2, 2, Recorder, -5);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].inputs, Sgl::Callback_Init);
    EXPECT_EQ(g_calls[0].outputs, 0u);
    // The id passes through as unsigned: -5 arrives as 4294967291 where unsigned has 32 bits.
    EXPECT_EQ(g_calls[0].id, static_cast<unsigned>(-5));
    EXPECT_EQ(block.GetName(), "MyFunction");

    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    PlaybackSource source(master, 2, Floats({1, 2, 3, 4, 5, 6}));
    RecordingSink sink(2);
    ASSERT_TRUE(source.Output("out") >> block.Input("in"));
    ASSERT_TRUE(block.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(master, 3);
    emitted = sink.All();
    EXPECT_EQ(g_calls.size(), 4u);
  }
  ASSERT_EQ(g_calls.size(), 5u);
  EXPECT_EQ(g_calls[4].inputs, Sgl::Callback_Delete);
  // Starts at 1 because the creation call saw the slot before it was filled; the later ones,
  // deletion included, must see the stored pointer.
  for (size_t i = 1; i < g_calls.size(); ++i) {
    EXPECT_EQ(g_calls[i].slot, g_calls[0].slot);
    EXPECT_EQ(g_calls[i].user_data, &g_user_object);
    EXPECT_EQ(g_calls[i].id, static_cast<unsigned>(-5));
  }
  EXPECT_EQ(g_calls[1].values, Floats({1, 2}));
  EXPECT_EQ(g_calls[3].values, Floats({5, 6}));
  // Output 1 is never written (zero), output 0 only on the first and third processing call:
  // the unwritten value of the second call is emitted again.
  EXPECT_EQ(emitted, Floats({3, 0, 3, 0, 11, 0}));
}

TEST_F(MyFunctionTest, LineCountsAndMissingRoutine) {
  // Zero inputs are raised to one line, known as "in" and "in1", which gives the block something
  // to be triggered by; zero outputs stay zero.
  Sgl::u::MyFunction no_inputs(0, 0, Recorder, 1);
  EXPECT_EQ(no_inputs.GetNoOfInputs(), 1u);
  EXPECT_EQ(no_inputs.Input("in").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(no_inputs.Input("in1").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(no_inputs.GetNoOfOutputs(), 0u);
  EXPECT_FALSE(no_inputs.SetConstInput("in1", 1.0f));

  Sgl::u::MyFunction no_routine(2, 1, nullptr, 0);
  EXPECT_TRUE(log_.HasError("Sgl::u::MyFunction::MyFunction", "func_ptr == NULL"));

  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource one(master, 1, Floats({7, 8}));
  PlaybackSource two(master, 2, Floats({1, 2, 3, 4}));
  RecordingSink sink(1);
  ASSERT_TRUE(one.Output("out") >> no_inputs.Input("in"));
  ASSERT_TRUE(two.Output("out") >> no_routine.Input("in"));
  ASSERT_TRUE(no_routine.Output("out") >> sink.Input("in"));
  // The creation call is already recorded, so the count is taken relative to it. The two new calls
  // are the two ticks of no_inputs; no_routine adds none.
  const size_t before = g_calls.size();
  Sgl::Clock::Execute(master, 2);
  EXPECT_EQ(g_calls.size(), before + 2);  // the block without outputs is still called
  EXPECT_EQ(g_calls.back().outputs, 0u);
  EXPECT_EQ(sink.All(), Floats({0, 0}));  // one zero per complete input set
}

}  // namespace
