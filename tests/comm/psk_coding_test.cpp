// PSK encoder and decoder: symbols and decisions of every variant, loopback, fall-back.
#include <cmath>
#include <limits>
#include <string>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using FrameSource = sgltest::PlaybackSource;
using Sgl::e::PSK_type;
using sgltest::RecordingSink;
using Arrivals = std::vector<std::pair<unsigned, Sgl::Float>>;

// Comparisons with NaN are false, so a threshold or sign decision on it is expected to fall to the
// 0 bit.
const Sgl::Float kNaN = std::numeric_limits<Sgl::Float>::quiet_NaN();

// Plays `frames` into "in" of `block` and returns every sample of its "out" with its line.
template <typename BlockType>
Arrivals Play(BlockType& block, unsigned in_lines, const std::vector<Sgl::Float>& frames,
              bool reversed) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, in_lines, frames, reversed);
  // Sized from the block's own "out" port, so the same helper serves encoders with two output
  // lines and decoders with one or two.
  RecordingSink sink(static_cast<unsigned>(block.Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> block.Input("in"));
  EXPECT_TRUE(block.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, frames.size() / in_lines);
  // Returns line and value in order of arrival, so the callers check when a line is emitted as
  // well as what it carries.
  return sink.arrivals();
}

// Interleaved (re, im) symbols as arrivals on lines 0 and 1.
Arrivals Symbols(std::initializer_list<double> values) {
  Arrivals out;
  unsigned line = 0;
  for (double v : values) {
    out.emplace_back(line, static_cast<Sgl::Float>(v));
    line ^= 1u;
  }
  return out;
}
// Bits of a one-output decoder.
Arrivals Bits(std::initializer_list<double> values) {
  Arrivals out;
  for (double v : values) out.emplace_back(0u, static_cast<Sgl::Float>(v));
  return out;
}

// Shared by encoder and decoder cases. For the encoder `frames` holds bits and `expected` symbols,
// for the decoder it is the other way round.
struct CodingCase {
  const char* name;
  PSK_type type;
  std::vector<Sgl::Float> frames;  // per cycle: one line per input line of the block
  bool reversed;                   // lines of a cycle arrive last to first
  Arrivals expected;
  // The type has no coding of its own here: one logged error and BPSK behaviour are expected.
  bool falls_back;
};

// --- Encoder ---------------------------------------------------------------------------------

class EncoderCases : public BlocksTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(EncoderCases, EmitsSymbols) {
  const CodingCase& c = GetParam();
  Sgl::u::PSKencoder encoder(c.type);
  // Asked from the finished encoder and not derived from the type, because a type that falls back
  // has one input line. The DQPSK frames {1, 0} are therefore two cycles of one bit.
  const unsigned lines = static_cast<unsigned>(encoder.Input("in").Inputs.size());
  EXPECT_EQ(Play(encoder, lines, c.frames, c.reversed), c.expected);
  if (c.falls_back) {
    // Exactly one error: the constructor reports the fall-back once and the run adds nothing to
    // it.
    ASSERT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
    EXPECT_TRUE(log_.HasError("Sgl::u::PSKencoder::PSKencoder",
                              "Unsupported modulation type, falling back to BPSK"));
    EXPECT_EQ(lines, 1u);
  } else {
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  }
}

// A bit is 1 only above 0.5, so 0.5 itself gives -1. Differential types start from +1, keep the
// sign on 1 and invert it on 0: bits 1, 0, 0, 1 give +1, -1, +1, +1. QPSK_A waits for both bits
// and uses symbol number in1 + 2 * in2, which picks +1, +j, -j, -1 for 0 to 3. QPSK_B answers each
// line at once, so reversed input also reverses the output lines.
INSTANTIATE_TEST_SUITE_P(
    Variants, EncoderCases,
    ::testing::Values(
        CodingCase{"BPSK_threshold_above_half", PSK_type::BPSK, Floats({1, 0, 0.5, 0.51}), false,
                   Symbols({1, 0, -1, 0, -1, 0, 1, 0}), false},
        CodingCase{"BPSK_nan_is_zero", PSK_type::BPSK, {kNaN}, false, Symbols({-1, 0}), false},
        CodingCase{"DBPSK_one_keeps_zero_inverts", PSK_type::DBPSK, Floats({1, 0, 0, 1}), false,
                   Symbols({1, 0, -1, 0, 1, 0, 1, 0}), false},
        CodingCase{"DBPSK_reference_is_plus_one", PSK_type::DBPSK, Floats({0, 0}), false,
                   Symbols({-1, 0, 1, 0}), false},
        CodingCase{"DEBPSK_shares_the_encoder", PSK_type::DEBPSK, Floats({1, 0, 0, 1}), false,
                   Symbols({1, 0, -1, 0, 1, 0, 1, 0}), false},
        CodingCase{"QPSK_A_table", PSK_type::QPSK_A, Floats({0, 0, 1, 0, 0, 1, 1, 1}), false,
                   Symbols({1, 0, 0, 1, 0, -1, -1, 0}), false},
        CodingCase{"QPSK_A_either_order", PSK_type::QPSK_A, Floats({0, 0, 1, 0, 0, 1, 1, 1}), true,
                   Symbols({1, 0, 0, 1, 0, -1, -1, 0}), false},
        CodingCase{"QPSK_B_each_line_at_once", PSK_type::QPSK_B, Floats({1, 0, 0, 1}), true,
                   Arrivals{{1, -1}, {0, 1}, {1, 1}, {0, -1}}, false},
        CodingCase{"DQPSK_falls_back", PSK_type::DQPSK, Floats({1, 0}), false,
                   Symbols({1, 0, -1, 0}), true},
        CodingCase{"pi4_QPSK_falls_back", PSK_type::pi4_QPSK, Floats({0}), false, Symbols({-1, 0}),
                   true},
        CodingCase{"out_of_range_falls_back", static_cast<PSK_type>(42), Floats({1}), false,
                   Symbols({1, 0}), true}),
    [](const ::testing::TestParamInfo<CodingCase>& info) { return info.param.name; });

// A line that arrives twice before its partner overwrites its own bit; the symbol number never
// leaves the four-entry table.
TEST_F(BlocksTest, QpskAEncoderRepeatedLineStaysInTable) {
  Sgl::u::PSKencoder encoder(PSK_type::QPSK_A);
  RecordingSink sink(2);
  ASSERT_TRUE(encoder.Output("out") >> sink.Input("in"));
  struct Arrival {
    unsigned line;
    Sgl::Float value;
  };
  // Two arrivals close a pair, whichever lines they came on. In the last pair "in2" does not
  // arrive and its bit counts as 0 although it was 1 in the pair before, so the bits have to be
  // cleared after every symbol.
  const Arrival sequence[] = {{1, 1}, {1, 1},   // "in2" twice: symbol 2
                              {0, 1}, {1, 1},   // a regular pair after it: symbol 3
                              {0, 1}, {0, 0}};  // "in1" twice, last bit 0: symbol 0
  // Calls the block's entry point directly, because the playback source delivers every line once
  // per cycle and could not produce this sequence.
  for (const Arrival& a : sequence) encoder.Execute_ptr(&encoder, a.line, a.value, &sink);
  EXPECT_EQ(sink.arrivals(), Symbols({0, -1, -1, 0, 1, 0}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// --- Decoder ---------------------------------------------------------------------------------

class DecoderCases : public BlocksTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(DecoderCases, DecidesBits) {
  const CodingCase& c = GetParam();
  Sgl::u::PSKdecoder decoder(c.type);
  // A symbol takes two lines for every type, so the input width is fixed here, unlike in the
  // encoder test.
  EXPECT_EQ(Play(decoder, 2, c.frames, c.reversed), c.expected);
  if (c.falls_back) {
    ASSERT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
    EXPECT_TRUE(log_.HasError("Sgl::u::PSKdecoder::PSKdecoder",
                              "Unsupported modulation type, falling back to BPSK"));
    // After the fall-back the decoder must also have the port layout of BPSK, with a single output
    // line.
    EXPECT_EQ(decoder.Output("out").Outputs, std::vector<unsigned>({0}));
  } else {
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  }
}

// BPSK gives 1 for a real part above 0, so 0.0 decides 0. DEBPSK compares signs with the previous
// symbol, starting from +1: +, -, -, + gives 1, 0, 1, 0. DBPSK uses the product with the previous
// symbol: after (1, 0), the symbol (0.1, 0.9) gives 1 and (-0.1, 0.9) gives 0. QPSK_A takes the
// component of larger magnitude and its sign; (-0.2, 0.9) is nearest to +j and yields bits 1, 0,
// while the tie (0.7, -0.7) goes to the real part.
INSTANTIATE_TEST_SUITE_P(
    Variants, DecoderCases,
    ::testing::Values(
        CodingCase{"BPSK_sign_of_real_part", PSK_type::BPSK, Floats({0.3, 9, 0.0, -9, -2, 9}),
                   false, Bits({1, 0, 0}), false},
        CodingCase{"BPSK_imaginary_line_ignored", PSK_type::BPSK, Floats({0.3, 9, -2, 9}), true,
                   Bits({1, 0}), false},
        CodingCase{"BPSK_nan_is_zero", PSK_type::BPSK, {kNaN, 0}, false, Bits({0}), false},
        CodingCase{"DEBPSK_same_sign_is_one", PSK_type::DEBPSK, Floats({1, 0, -1, 0, -1, 0, 1, 0}),
                   false, Bits({1, 0, 1, 0}), false},
        CodingCase{"DBPSK_positive_product", PSK_type::DBPSK, Floats({1, 0, 0.1, 0.9}), false,
                   Bits({1, 1}), false},
        CodingCase{"DBPSK_negative_product", PSK_type::DBPSK, Floats({1, 0, -0.1, 0.9}), true,
                   Bits({1, 0}), false},
        CodingCase{"DBPSK_reference_is_one", PSK_type::DBPSK, Floats({-1, 0}), false, Bits({0}),
                   false},
        CodingCase{"QPSK_A_largest_component", PSK_type::QPSK_A,
                   Floats({0.7, -0.7, -0.2, 0.9, -1, 0.2, 0.1, -0.3}), false,
                   Arrivals{{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}}, false},
        CodingCase{"QPSK_A_nan",
                   PSK_type::QPSK_A,
                   {kNaN, 1, 1, kNaN},
                   true,
                   Arrivals{{0, 1}, {1, 0}, {0, 0}, {1, 1}},
                   false},
        CodingCase{"QPSK_B_each_line_at_once", PSK_type::QPSK_B, Floats({0.5, -0.5, -1, 2}), true,
                   Arrivals{{1, 0}, {0, 1}, {1, 1}, {0, 0}}, false},
        CodingCase{"DQPSK_falls_back", PSK_type::DQPSK, Floats({-1, 0, 1, 0}), false, Bits({0, 1}),
                   true},
        CodingCase{"pi4_QPSK_falls_back", PSK_type::pi4_QPSK, Floats({1, 0}), false, Bits({1}),
                   true}),
    [](const ::testing::TestParamInfo<CodingCase>& info) { return info.param.name; });

// The enumerator's own name, for the names of the cases.
std::string TypeName(PSK_type type) {
  // There is no default branch, so a compiler can warn when an enumerator is added without a name
  // here.
  switch (type) {
    case PSK_type::BPSK: return "BPSK";
    case PSK_type::DEBPSK: return "DEBPSK";
    case PSK_type::DBPSK: return "DBPSK";
    case PSK_type::QPSK_A: return "QPSK_A";
    case PSK_type::QPSK_B: return "QPSK_B";
    case PSK_type::DQPSK: return "DQPSK";
    case PSK_type::pi4_QPSK: return "pi4_QPSK";
  }
  // Reached for values outside the enumeration; 42, for example, becomes "type_42".
  return "type_" + std::to_string(static_cast<int>(type));
}

// --- Encoder -> decoder ------------------------------------------------------------------------

class CodingLoopback : public BlocksTest, public ::testing::WithParamInterface<PSK_type> {};

TEST_P(CodingLoopback, RecoversEveryBit) {
  Sgl::u::PSKencoder encoder(GetParam());
  Sgl::u::PSKdecoder decoder(GetParam());
  const unsigned lines = static_cast<unsigned>(encoder.Input("in").Inputs.size());
  // Fatal, because the sink below gets the encoder's line count and the decoder has to fill the
  // same number of lines.
  ASSERT_EQ(decoder.Output("out").Outputs.size(), lines);
  std::vector<Sgl::Float> bits;
  // Turns noise into bits by its sign. The 4000 bits make 4000 cycles for one-line types and 2000
  // for two-line types.
  for (Sgl::Float v : sgltest::Noise(4000, 7)) bits.push_back(v > 0 ? 1.0f : 0.0f);

  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, lines, bits);
  RecordingSink sink(lines);
  // The encoder's symbols go straight into the decoder without noise or delay, so every bit has to
  // come back, including the first one: both differential blocks start from the same reference +1.
  ASSERT_TRUE(source.Output("out") >> encoder.Input("in"));
  ASSERT_TRUE(encoder.Output("out") >> decoder.Input("in"));
  ASSERT_TRUE(decoder.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, bits.size() / lines);

  // QPSK_B decides each line as it comes, so compare line by line.
  for (unsigned k = 0; k < lines; ++k) {
    std::vector<Sgl::Float> expected;
    // Bits are interleaved by line, so line k owns every `lines`-th bit starting at k.
    for (size_t i = k; i < bits.size(); i += lines) expected.push_back(bits[i]);
    EXPECT_EQ(sink.Line(k), expected) << "line " << k;
  }
}

// DQPSK and pi4_QPSK pass because encoder and decoder both fall back to BPSK and so still agree.
// The logged errors are not checked in this test.
INSTANTIATE_TEST_SUITE_P(Variants, CodingLoopback,
                         ::testing::Values(PSK_type::BPSK, PSK_type::DEBPSK, PSK_type::DBPSK,
                                           PSK_type::QPSK_A, PSK_type::QPSK_B, PSK_type::DQPSK,
                                           PSK_type::pi4_QPSK),
                         [](const ::testing::TestParamInfo<PSK_type>& info) {
                           return TypeName(info.param);
                         });

// --- Layout ------------------------------------------------------------------------------------

struct LayoutCase {
  PSK_type type;
  // Port name and the lines it must stand for. Encoder bit ports count from "in1" but decoder bit
  // ports from "out0", so the same bit has different numbers on the two sides.
  std::vector<std::pair<const char*, std::vector<unsigned>>> encoder_inputs;
  std::vector<std::pair<const char*, std::vector<unsigned>>> decoder_outputs;
};

class CodingLayout : public BlocksTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(CodingLayout, NamesAndPorts) {
  const LayoutCase& c = GetParam();
  Sgl::u::PSKencoder encoder(c.type);
  Sgl::u::PSKdecoder decoder(c.type);
  EXPECT_EQ(encoder.GetName(), "PSK encoder");
  EXPECT_EQ(decoder.GetName(), "PSK decoder");
  for (const auto& port : c.encoder_inputs)
    EXPECT_EQ(encoder.Input(port.first).Inputs, port.second) << port.first;
  for (const auto& port : c.decoder_outputs)
    EXPECT_EQ(decoder.Output(port.first).Outputs, port.second) << port.first;
  // The symbol side is the same for all types in the table: two lines, real part first. Only the
  // bit side depends on the type.
  EXPECT_EQ(encoder.Output("out").Outputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(encoder.Output("out.re").Outputs, std::vector<unsigned>({0}));
  EXPECT_EQ(encoder.Output("out.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_EQ(decoder.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(decoder.Input("in.re").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(decoder.Input("in.im").Inputs, std::vector<unsigned>({1}));
  // Neither block accepts a constant in place of a driven input, and the refusal is reported
  // through the return value.
  EXPECT_FALSE(encoder.SetConstInput("in1", 1.0f));
  EXPECT_FALSE(decoder.SetConstInput("in.re", 1.0f));
}

// Two types with one bit per symbol and two with two bits cover both port layouts.
INSTANTIATE_TEST_SUITE_P(
    Variants, CodingLayout,
    ::testing::Values(
        LayoutCase{PSK_type::BPSK, {{"in", {0}}, {"in1", {0}}}, {{"out", {0}}, {"out0", {0}}}},
        LayoutCase{PSK_type::DBPSK, {{"in", {0}}, {"in1", {0}}}, {{"out", {0}}, {"out0", {0}}}},
        LayoutCase{PSK_type::QPSK_A,
                   {{"in", {0, 1}}, {"in1", {0}}, {"in2", {1}}},
                   {{"out", {0, 1}}, {"out0", {0}}, {"out1", {1}}}},
        LayoutCase{PSK_type::QPSK_B,
                   {{"in", {0, 1}}, {"in1", {0}}, {"in2", {1}}},
                   {{"out", {0, 1}}, {"out0", {0}}, {"out1", {1}}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return TypeName(info.param.type); });

}  // namespace
