// Arguments that would size a table without bound (a negative count passed as unsigned, a huge
// factor): each is refused with its error line and the block still carries a diagram. Every
// case runs in a child under a 2 GB address-space limit, where the unbounded allocation fails.
#include <gtest/gtest.h>

#include <climits>

#include "Sgl_lib.h"
#include "bounded_child.h"

namespace {

using sgltest::PlayThrough;
using sgltest::RefusalCase;
using sgltest::SameAsReference;
using sgltest::SameValues;
using Floats = std::vector<Sgl::Float>;

// Six samples for one line. Most cases play them one per cycle, and the wanted vectors below are
// worked out from them by hand, so a change here means reworking those vectors too.
const Floats kX = {1, 2, 3, 4, 5, 6};

// A one-line block that should pass its input on unchanged.
template <typename BlockType>
std::string PassesOn(Sgl::Clock_ptr master, BlockType& block, const Floats& want,
                     const char* in = "in1", const char* out = "out") {
  // PlayThrough is handed this text along with the run, and it is put in front of the value
  // comparison, so a problem met while playing is reported together with the wrong values.
  std::string why;
  const Floats got = PlayThrough(master, block, in, 1, out, kX, kX.size(), why);
  return why + SameValues(got, want);
}

// Each row carries a test name, the origin of the error line, its text, and a function that builds
// the block and reports by returned text. A gtest assertion failing in a child process would not
// be counted in the parent, so the functions return strings instead.
class BlockBounds : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BlockBounds, RefusedWithErrorLineAndTheDiagramRuns) { EXPECT_REFUSAL(GetParam()); }

using sgltest::LinesMessage;

// The test name comes first in a row and may hold only letters, digits and underscores, hence
// spellings such as "minus_1". The function builds its block on the clock it is given.
const std::vector<RefusalCase> kCases = {
    {"LoopDelay_delay_minus_1", "Sgl::u::LoopDelay::LoopDelay",
     "delay lines (=4294967295 values) must be at most 268435456 - each line delays by 1 cycle",
     [](Sgl::Clock_ptr m) {
       // -1 as unsigned is 4294967295, far over the limit of 268435456 (2^28) values. The delay
       // falls back to 1, so one zero comes out ahead of 1 to 5.
       Sgl::u::LoopDelay block(m, 0xFFFFFFFFu, 1);
       return PassesOn(m, block, {0, 1, 2, 3, 4, 5}, "in");
     }},
    {"LoopDelay_lines_minus_1", "Sgl::u::LoopDelay::LoopDelay", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // Only the line count is refused here. The valid delay of 2 must survive, which shows as
       // two leading zeros.
       Sgl::u::LoopDelay block(m, 2, 0xFFFFFFFFu);
       return PassesOn(m, block, {0, 0, 1, 2, 3, 4}, "in");
     }},
    {"FIR_stretch_2_pow_31_minus_1", "Sgl::u::FIR::Init",
     "state of the stretched filter (=2147483647 values) must be at most 268435456 - L taken as 1",
     [](Sgl::Clock_ptr m) {
       // Two coefficients need one stored sample, so a stretch of 2147483647 needs that many
       // values. With the stretch taken as 1 the filter is y(n) = x(n) + 2*x(n-1): 1, 2+2=4, 3+4=7
       // and so on up to 6+10=16.
       Sgl::u::FIR block(Floats{1, 2}, 0, 1, 0x7FFFFFFF);
       return PassesOn(m, block, {1, 4, 7, 10, 13, 16}, "in");
     }},
    {"Multiplexer_inputs_minus_16", "Sgl::u::Multiplexer", LinesMessage("4294967280", "2"),
     [](Sgl::Clock_ptr m) {
       // 0xFFFFFFF0 is 2^32 - 16, or 4294967280. The block goes on with two inputs, so the six
       // samples are played as three cycles of two lines and must come out in the same order.
       Sgl::u::Multiplexer block(m, false, 0xFFFFFFF0u);
       std::string why;
       const Floats got = PlayThrough(m, block, "in", 2, "out", kX, 3, why);
       return why + SameValues(got, kX);
     }},
    {"Demultiplexer_outputs_2_pow_31", "Sgl::u::Demultiplexer", LinesMessage("2147483648", "2"),
     [](Sgl::Clock_ptr m) {
       // 0x80000000 is 2147483648, which no longer fits a signed 32-bit int.
       Sgl::u::Demultiplexer block(false, 0x80000000u);
       return PassesOn(m, block, kX, "in", "out");
     }},
    {"Addition_minus_1_inputs", "Sgl::u::Addition::Addition", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // A sum over the one input that is left equals that input.
       Sgl::u::Addition block(0xFFFFFFFFu, 0u);
       return PassesOn(m, block, kX);
     }},
    {"Addition_minus_100_weighted", "Sgl::u::Addition::Addition", LinesMessage("4294967196", "1"),
     [](Sgl::Clock_ptr m) {
       Sgl::Float weight = 2.0f;
       // 0xFFFFFF9C is 2^32 - 100. The pointer reaches a single weight, so the count must be cut
       // to 1 before weights are read; reading one for each requested input would run far past it.
       Sgl::u::Addition block(0xFFFFFF9Cu, &weight);
       return PassesOn(m, block, {2, 4, 6, 8, 10, 12});
     }},
    {"Addition_complex_count_wraps", "Sgl::u::Addition::Addition", LinesMessage("4294967297", "1"),
     [](Sgl::Clock_ptr m) {
       // A complex input takes two lines, so the total is 1 + 2*2147483648 = 4294967297. In 32
       // bits this wraps to 1 and would look like a valid count, so the sum has to be formed in a
       // wider type before it is checked.
       Sgl::u::Addition block(1u, 0x80000000u);
       return PassesOn(m, block, kX);
     }},
    {"Multiplication_2_pow_30_inputs", "Sgl::u::Multiplication::Multiplication",
     LinesMessage("1073741824", "1"),
     [](Sgl::Clock_ptr m) {
       // 2^30 stays positive even as a signed int, so a check for negative counts alone would not
       // catch it.
       Sgl::u::Multiplication block(1u << 30, 0u);
       return PassesOn(m, block, kX);
     }},
    {"Amplifier_minus_1_channels", "Sgl::u::Amplifier::Amplifier", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // The gain of 3 must still apply to the one channel that remains.
       Sgl::u::Amplifier block(3.0f, 0xFFFFFFFFu);
       return PassesOn(m, block, {3, 6, 9, 12, 15, 18});
     }},
    {"Delay_lines_minus_1", "Sgl::u::Delay::Delay", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // The delay of 1 is kept while the line count is refused, so the output is the input one
       // cycle late.
       Sgl::u::Delay block(1, 0xFFFFFFFFu, false);
       return PassesOn(m, block, {0, 1, 2, 3, 4, 5});
     }},
    {"Selector_2_pow_30_inputs", "Sgl::u::Selector::Selector", LinesMessage("1073741825", "2"),
     [](Sgl::Clock_ptr m) {
       // Index 0 on "ind" picks the one data input left.
       Sgl::u::Selector block(1u << 30, 0);
       // Two values per cycle: the index, 0 each time, then the data 1, 2, 3. The error line
       // counts the index line as well, hence 2^30 + 1 = 1073741825.
       sgltest::PlaybackSource source(m, 2, {0, 1, 0, 2, 0, 3});
       sgltest::RecordingSink sink(1);
       std::string why;
       // Two input ports have to be wired separately, which PassesOn can't do with its single
       // input name.
       if (!(source.Output("out1") >> block.Input("ind")) ||
           !(source.Output("out2") >> block.Input("in1")) ||
           !(block.Output("out") >> sink.Input("in")))
         why = " cannot connect";
       // Six values on two lines make three cycles.
       Sgl::Clock::Execute(m, 3);
       return why + SameValues(sink.All(), {1, 2, 3});
     }},
    {"Switch_inputs_minus_1", "Sgl::u::Switch::Switch", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       Sgl::u::Switch block(0xFFFFFFFFu, 1);
       // Input 0 is routed to output 0 before the run; the ports for them are named from 1.
       block.Select(0, 0);
       return PassesOn(m, block, kX, "in1", "out1");
     }},
    {"Const_outputs_minus_1", "Sgl::u::Const::Const", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       Sgl::Float value = 7.0f;
       // The pointer again reaches one value only, so the output count must be cut before the
       // values are read.
       Sgl::u::Const block(m, 0xFFFFFFFFu, &value);
       sgltest::RecordingSink sink(1);
       // The shift binds tighter than the conditional, so the result of connecting picks the text.
       std::string why = block.Output("out") >> sink.Input("in") ? "" : " cannot take out";
       Sgl::Clock::Execute(m, 3);
       return why + SameValues(sink.All(), {7, 7, 7});
     }},
    {"Maximum_inputs_minus_1", "Sgl::u::Maximum::Maximum", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // The largest of one input is that input, read from "max".
       Sgl::u::Maximum block(0xFFFFFFFFu);
       return PassesOn(m, block, kX, "in1", "max");
     }},
    {"MyFunction_lines_minus_1", "Sgl::u::MyFunction::MyFunction", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // Both line counts are refused and no function is given, so the wanted output is six zeros
       // whatever goes in.
       Sgl::u::MyFunction block(0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0);
       return PassesOn(m, block, Floats(6, 0.0f), "in1", "out1");
     }},
    {"RealMultiplication_minus_1_inputs", "Sgl::u::RealMultiplication::RealMultiplication",
     LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       Sgl::u::RealMultiplication block(0xFFFFFFFFu);
       return PassesOn(m, block, kX);
     }},
    {"Differator_INT_MAX_channels", "Sgl::u::Differator", LinesMessage("2147483647", "1"),
     [](Sgl::Clock_ptr m) {
       // The count is a signed int here, so INT_MAX is the largest that can be asked for.
       Sgl::u::Differator block(INT_MAX, false);
       Sgl::u::Differator one(1, false);
       // The refused block must behave like one built with a single channel. The second block runs
       // on a master clock of its own, apart from the first.
       return SameAsReference(m, block, Sgl::Clock::CreateMasterClock(), one, 1);
     }},
    {"RawDecimator_lines_minus_1", "Sgl::u::RawDecimator", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       Sgl::u::RawDecimator block(m, 2, 0xFFFFFFFFu);
       // The reference block gets its own master clock, and it keeps the same valid factor of 2,
       // so only the line count differs between the two.
       Sgl::Clock_ptr m2 = Sgl::Clock::CreateMasterClock();
       Sgl::u::RawDecimator one(m2, 2, 1);
       return SameAsReference(m, block, m2, one, 1);
     }},
    {"Hold_lines_minus_1", "Sgl::u::Hold", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       Sgl::u::Hold block(m, Sgl::Clock::GetClock(m, 2, 1), false, 0xFFFFFFFFu);
       Sgl::Clock_ptr m2 = Sgl::Clock::CreateMasterClock();
       // The second clock must be derived from m2, the master that the reference block runs on,
       // not from m.
       Sgl::u::Hold one(m2, Sgl::Clock::GetClock(m2, 2, 1), false, 1);
       return SameAsReference(m, block, m2, one, 1);
     }},
    {"SampleSelector_INT_MAX_inputs", "Sgl::u::SampleSelector", LinesMessage("2147483647", "1"),
     [](Sgl::Clock_ptr m) {
       // Both blocks get the same clock ratio, so the comparison depends on the input count alone.
       Sgl::u::SampleSelector block(m, Sgl::Clock::GetClock(m, 1, 2), false, INT_MAX);
       Sgl::Clock_ptr m2 = Sgl::Clock::CreateMasterClock();
       Sgl::u::SampleSelector one(m2, Sgl::Clock::GetClock(m2, 1, 2), false, 1);
       return SameAsReference(m, block, m2, one, 1);
     }},
    {"Converter_L_minus_1", "Sgl::u::SamplingRateConversion",
     "coefficient tables (=42949672950 values) must be at most 268435456 - L taken as 1",
     [](Sgl::Clock_ptr m) {
       // The requested tables come to 10 * 4294967295 = 42949672950 values, which doesn't fit in
       // 32 bits. With L taken as 1 and the single coefficient 1, the samples pass unchanged.
       Sgl::u::SamplingRateConversion block(m, 0xFFFFFFFFu, 1, Floats{1});
       return PassesOn(m, block, kX, "in");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlockBounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           // gtest needs each name to be unique within the suite.
                           return info.param.name;
                         });

}  // namespace
