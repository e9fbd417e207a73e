// Noise, random-bit and shift-register sources and the shift-register tester.
#include <cstdlib>
#include <ctime>
#include <numeric>

#include "drive_util.h"

namespace {

using sgltest::BlocksTest;
using sgltest::Floats;
using sgltest::FrameSource;
using sgltest::Lines;
using sgltest::RecordingSink;

// The generator is seeded once per process by the first random object; a test seeds it itself
// afterwards, so every sequence below is fixed.
class RandomTest : public BlocksTest {
 protected:
  void SetUp() override {
    // This must come before srand: the constructor may seed the generator itself, and done
    // afterwards it would replace the fixed seed.
    Sgl::Randomization first;
    (void)first;
    std::srand(20240601);
  }
};

// Reseeds the shared generator as a side effect and leaves it count draws further on, so a caller
// that compares against a later draw has to call srand again. The cast to Sgl::Float comes before
// the division to reproduce the rounding of the blocks. In single precision a draw of 2147483647
// rounds to 2147483648, so exactly 1.0 can occur.
std::vector<double> Uniform(size_t count, unsigned seed) {
  std::srand(seed);
  std::vector<double> v;
  for (size_t i = 0; i < count; ++i)
    v.push_back(static_cast<Sgl::Float>(std::rand()) / 2147483648.0f);
  return v;
}

TEST_F(RandomTest, RandEmitsScaledDraws) {
  for (bool complex : {false, true}) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::Rand rand(master, complex);
    EXPECT_EQ(rand.GetName(), "rand");
    RecordingSink sink(complex ? 2 : 1);
    ASSERT_TRUE(rand.Output("out") >> sink.Input("in"));
    // Seeded only after the block and its connection exist, so the first draw of the run is the
    // first value compared.
    std::srand(99);
    Sgl::Clock::Execute(master, 50);
    // Line 0 first in every cycle, each line its own draw.
    const std::vector<double> expected = Uniform(complex ? 100 : 50, 99);
    EXPECT_EQ(sgltest::ToDouble(sink.All()), expected);
    for (size_t i = 0; i < sink.arrivals().size(); ++i)
      EXPECT_EQ(sink.arrivals()[i].first, complex ? i % 2 : 0u);
    for (double v : expected) EXPECT_TRUE(v >= 0 && v <= 1);
    Sgl::Clock::FreeClocks();
  }
  // Without the second argument the block is real: out.re names its only line and out.im does not
  // exist. Neither lookup needs a clock.
  Sgl::u::Rand single(nullptr);
  EXPECT_EQ(single.Output("out.re").Outputs, Lines({0}));
  EXPECT_TRUE(single.Output("out.im").is_null());
}

TEST_F(RandomTest, BinRandIsAFairTwoLevelSource) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::BinRand bits(master, -1.0f, 1.0f);
  EXPECT_EQ(bits.GetName(), "binrand");
  EXPECT_TRUE(bits.Output("out.re").is_null());
  RecordingSink sink(1);
  ASSERT_TRUE(bits.Output("out") >> sink.Input("in"));
  // The same seed is set twice, once for the run and once for the loop below, which repeats the
  // block's one draw per cycle.
  std::srand(5);
  const size_t n = 20000;
  Sgl::Clock::Execute(master, n);
  std::srand(5);
  size_t upper = 0;
  const std::vector<Sgl::Float> y = sink.All();
  ASSERT_EQ(y.size(), n);
  for (size_t i = 0; i < n; ++i) {
    // The threshold belongs to the lower level: a draw of 1073741822 still gives -1, a draw of
    // 1073741823 gives +1.
    const Sgl::Float expected = std::rand() <= 0x3FFFFFFE ? -1.0f : 1.0f;
    EXPECT_EQ(y[i], expected) << i;
    upper += y[i] == 1.0f;
  }
  // For 20000 fair bits the standard deviation of the share is about 0.0035, so 0.02 leaves more
  // than five deviations.
  EXPECT_NEAR(static_cast<double>(upper) / n, 0.5, 0.02);
}

TEST_F(RandomTest, UniformAndNormalDraws) {
  Sgl::Randomization r;
  std::srand(3);
  std::vector<Sgl::Float> u(1000), n(20000);
  r.randu(static_cast<unsigned>(u.size()), u.data());
  EXPECT_EQ(sgltest::ToDouble(u), Uniform(1000, 3));
  const Sgl::Float first = static_cast<Sgl::Float>(Uniform(1, 3)[0]);
  // Uniform has just moved the generator on by one draw, so it is set back before the single-value
  // overload is compared with the same first draw.
  std::srand(3);
  EXPECT_EQ(r.randu(), first);

  r.randn(static_cast<unsigned>(n.size()), n.data());
  double mean = 0, var = 0;
  for (Sgl::Float v : n) {
    // A value is the sum of twelve draws in 0..1 minus 6, so it cannot leave -6..6. Each draw has
    // mean 1/2 and variance 1/12, which gives the mean of 0 and the variance of 1 expected below.
    EXPECT_GE(v, -6.0f);
    EXPECT_LE(v, 6.0f);
    mean += v;
  }
  mean /= n.size();
  for (Sgl::Float v : n) var += (v - mean) * (v - mean);
  var /= n.size();
  EXPECT_NEAR(mean, 0.0, 0.05);
  EXPECT_NEAR(var, 1.0, 0.05);
  // Twelve draws per value, accumulated in float, then scaled and shifted.
  std::srand(8);
  Sgl::Float x = static_cast<Sgl::Float>(std::rand());
  // One draw before the loop and eleven in it make twelve. The sum is rounded after each addition,
  // so exact equality depends on adding the raw draws one after the other.
  for (int k = 0; k < 11; ++k) x = static_cast<Sgl::Float>(std::rand()) + x;
  std::srand(8);
  const Sgl::Float drawn = r.randn();
  // Twelve draws of 1073741824 would add up to 12884901888, which is 6 after scaling and 0 after
  // the shift.
  EXPECT_EQ(drawn, x / 2147483648.0f - 6);
}

TEST_F(RandomTest, BufferDrawsRefuseANullBuffer) {
  Sgl::Randomization r;
  std::srand(4);
  r.randu(3, nullptr);
  r.randn(3, nullptr);
  EXPECT_TRUE(log_.HasError("Sgl::Randomization::randu", "buffer == NULL - nothing drawn"));
  EXPECT_TRUE(log_.HasError("Sgl::Randomization::randn", "buffer == NULL - nothing drawn"));
  // Nothing was drawn: the generator continues where the seed left it.
  const Sgl::Float next = r.randu();
  // Had either refused call used even one draw, this would be a later value of the sequence for
  // seed 4.
  EXPECT_EQ(next, static_cast<Sgl::Float>(Uniform(1, 4)[0]));
  // A count of zero asks for nothing, so the null buffer is no error here and the count stays at
  // the two from above.
  r.randu(0, nullptr);
  EXPECT_EQ(log_.ErrorCount(), 2u);
}

// Reseeding from the clock twice within one second gives the same sequence.
TEST_F(RandomTest, ForcedReseedRepeatsWithinASecond) {
  Sgl::Randomization r;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    r.InitRandGenerator(true);
    // Declarators in one declaration are evaluated from left to right, so a is the first draw and
    // b the second; c and d below follow the same order.
    const Sgl::Float a = r.randu(), b = r.randu();
    r.InitRandGenerator(true);
    const Sgl::Float c = r.randu(), d = r.randu();
    // If the clock moved to another second during the attempt, the two seeds may differ and the
    // comparison would mean nothing, so the attempt is repeated.
    if (std::time(nullptr) != before) continue;
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// LFSR source and tester

struct LfsrCase {
  const char* name;
  unsigned reg_len;
  // Stage numbers counted from 1; the last stage equals reg_len in each case below.
  std::vector<unsigned> taps;
  size_t n;
};

// Builds the tap argument of the oracle script: {2, 3} becomes "2,3". The comma is put before each
// entry but the first, which is recognised by the string still being empty.
std::string TapList(const std::vector<unsigned>& taps) {
  std::string s;
  for (unsigned t : taps) s += (s.empty() ? "" : ",") + std::to_string(t);
  return s;
}

class LfsrReference : public RandomTest, public ::testing::WithParamInterface<LfsrCase> {};

// The source follows the recurrence from its start state, and the tester fed that stream flags
// exactly the bits that break the recurrence (a few flipped on purpose).
TEST_P(LfsrReference, SourceAndTester) {
  const LfsrCase& c = GetParam();
  // A plain array, because std::vector<bool> packs its elements and cannot hand out a bool
  // pointer.
  std::unique_ptr<bool[]> state(new bool[c.reg_len]);
  std::vector<double> state_bits;
  const std::vector<Sgl::Float> noise = sgltest::Noise(c.reg_len, c.reg_len);
  for (unsigned s = 0; s < c.reg_len; ++s) {
    // The first stage is forced to 1, since an all-zero register would produce nothing but zeros
    // and the recurrence would go untested.
    state[s] = noise[s] > 0 || s == 0;
    state_bits.push_back(state[s] ? 1 : 0);
  }
  std::vector<unsigned> taps = c.taps;
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::LFSR lfsr(master, c.reg_len, static_cast<unsigned>(taps.size()), taps.data(), state.get(),
                    -1.0f, 1.0f);
  RecordingSink sink(1);
  ASSERT_TRUE(lfsr.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, c.n);
  const std::vector<double> bits =
      sgltest::RunOracle("lfsr.py", {state_bits}, {"source", TapList(taps), std::to_string(c.n)});
  ASSERT_EQ(bits.size(), c.n);
  std::vector<Sgl::Float> expected;
  for (double b : bits) expected.push_back(b != 0 ? 1.0f : -1.0f);
  EXPECT_EQ(sink.All(), expected);

  std::vector<Sgl::Float> received = expected;
  std::vector<double> received_bits = bits;
  // For n = 60 the bits 20, 30 and 58 are flipped. With taps 2 and 3 a wrong bit 58 would also
  // disturb the predictions for 60 and 61, but the stream ends at 59, so its later flags are cut
  // off.
  for (size_t i : {c.n / 3, c.n / 2, c.n - 2}) {
    received[i] = -received[i];
    received_bits[i] = 1 - received_bits[i];
  }
  // The tester gets no start state; the oracle in tester mode gets none either, so both have to
  // treat the first bits alike.
  Sgl::u::LFSR_tester tester(c.reg_len, static_cast<unsigned>(taps.size()), taps.data(), -1.0f,
                             1.0f);
  const std::vector<Sgl::Float> flags = sgltest::Drive(tester, {"in"}, received);
  const std::vector<double> ref =
      sgltest::RunOracle("lfsr.py", {received_bits}, {"tester", TapList(taps)});
  ASSERT_EQ(ref.size(), c.n);
  std::vector<Sgl::Float> expected_flags;
  for (double f : ref) expected_flags.push_back(f != 0 ? 1.0f : -1.0f);
  EXPECT_EQ(flags, expected_flags);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The lengths lie around multiples of 64: 64 stages fill one 64-bit word, 65 spill a single bit
// into a second and 150 reach into a third.
INSTANTIATE_TEST_SUITE_P(
    Cases, LfsrReference,
    ::testing::Values(LfsrCase{"three_stages", 3, {2, 3}, 60},
                      LfsrCase{"one_word_full", 64, {63, 64}, 400},
                      LfsrCase{"two_words_one_bit", 65, {18, 65}, 400},
                      LfsrCase{"hundred_stages", 100, {9, 100}, 600},
                      LfsrCase{"three_words_four_taps", 150, {1, 64, 129, 150}, 800}),
    [](const ::testing::TestParamInfo<LfsrCase>& info) { return info.param.name; });

// Bit n is bit n-2 XOR bit n-3. The last stage comes out first, so the state 1, 0, 0 appears
// reversed as 0, 0, 1 and continues 0^0 = 0, 1^0 = 1, 0^1 = 1, 1^0 = 1. Three stages repeat after
// 2^3 - 1 = 7 bits, and 14 cycles show two periods.
TEST_F(RandomTest, LfsrKnownSequenceAndTesterFlags) {
  unsigned taps[] = {2, 3};
  bool state[] = {true, false, false};
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::LFSR lfsr(master, 3, 2, taps, state, 0.0f, 1.0f);
  EXPECT_EQ(lfsr.GetName(), "LFSR");
  RecordingSink sink(1);
  ASSERT_TRUE(lfsr.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, 14);
  const std::vector<Sgl::Float> period = Floats({0, 0, 1, 0, 1, 1, 1});
  std::vector<Sgl::Float> expected = period;
  expected.insert(expected.end(), period.begin(), period.end());
  EXPECT_EQ(sink.All(), expected);

  Sgl::u::LFSR_tester tester(3, 2, taps, 0.0f, 1.0f);
  EXPECT_EQ(tester.GetName(), "LFSR tester");
  std::vector<Sgl::Float> stream = expected;
  stream.insert(stream.end(), period.begin(), period.end());
  std::vector<Sgl::Float> clean(stream.size(), 0.0f);
  // The tester starts with an empty register, so it predicts 0 for bit 2, which is 1. From bit 3
  // on it has seen the bits it needs and agrees with the source.
  clean[2] = 1;
  EXPECT_EQ(sgltest::Drive(tester, {"in"}, stream), clean);
  // A new tester is needed because the first one still holds the last bits of its stream.
  Sgl::u::LFSR_tester tester2(3, 2, taps, 0.0f, 1.0f);
  stream[10] = 1 - stream[10];
  std::vector<Sgl::Float> flipped = clean;
  // The flipped bit 10 is flagged itself and then spoils the two predictions that use it, at 10 +
  // 2 and 10 + 3.
  flipped[10] = flipped[12] = flipped[13] = 1;
  EXPECT_EQ(sgltest::Drive(tester2, {"in"}, stream), flipped);
}

// Only a value equal to the upper level is a 1 bit.
TEST_F(RandomTest, LfsrTesterReadsOnlyTheUpperLevelAsOne) {
  unsigned taps[] = {1};
  // The bits read are 0, 1, 0, 1, 1, because 0.999 is not the upper level. Compared with the
  // previous bit, starting from 0, they change at positions 1, 2 and 3.
  Sgl::u::LFSR_tester tester(1, 1, taps, -1.0f, 1.0f);
  // Prediction = previous bit; flags where the bit changes.
  EXPECT_EQ(sgltest::Drive(tester, {"in"}, Floats({-1, 1, 0.999, 1, 1})),
            Floats({-1, 1, 1, 1, -1}));
}

TEST_F(RandomTest, LfsrRandomStartIsNeverZero) {
  unsigned taps[] = {49, 52};
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::LFSR lfsr(master, 52, 2, taps, nullptr, 0.0f, 1.0f);
  Sgl::u::LFSR_tester tester(52, 2, taps, 0.0f, 1.0f);
  RecordingSink bits(1), flags(1);
  ASSERT_TRUE(lfsr.Output("out") >> bits.Input("in"));
  ASSERT_TRUE(lfsr.Output("out") >> tester.Input("in"));
  ASSERT_TRUE(tester.Output("out") >> flags.Input("in"));
  Sgl::Clock::Execute(master, 300);
  const std::vector<Sgl::Float> b = bits.All(), f = flags.All();
  ASSERT_EQ(f.size(), 300u);
  // The first 52 outputs are the start state itself, so a positive sum proves that at least one
  // stage was set.
  EXPECT_GT(std::accumulate(b.begin(), b.begin() + 52, 0.0f), 0.0f);
  // From bit 52 on, both tapped bits, 49 and 52 positions back, lie within the stream. Earlier
  // flags may come from the tester's empty register and are not checked.
  for (size_t i = 52; i < f.size(); ++i) EXPECT_EQ(f[i], 0.0f) << i;
  // One-stage registers need draws until the stage is set.
  unsigned one[] = {1};
  Sgl::u::LFSR single(master, 1, 1, one, nullptr, 0.0f, 1.0f);
  RecordingSink s(1);
  ASSERT_TRUE(single.Output("out") >> s.Input("in"));
  Sgl::Clock::Execute(master, 3);
  // A single stage tapped at 1 feeds its own bit back, so the start value repeats; a start of 0
  // would show as zeros.
  EXPECT_EQ(s.All(), Floats({1, 1, 1}));
}

struct RefusedLfsr {
  const char* name;
  unsigned reg_len;
  std::vector<unsigned> taps;
  // Passes a null pointer while the tap count stays taps.size(), which is why the message speaks
  // of 2 taps.
  bool null_taps;
  const char* message;
};

class LfsrRefused : public RandomTest, public ::testing::WithParamInterface<RefusedLfsr> {};

// A refused register emits the lower level: the diagram keeps running on 0 bits.
TEST_P(LfsrRefused, EmitsLowerLevel) {
  const RefusedLfsr& c = GetParam();
  std::vector<unsigned> taps = c.taps;
  unsigned* t = c.null_taps ? nullptr : taps.data();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::LFSR lfsr(master, c.reg_len, static_cast<unsigned>(taps.size()), t, nullptr, -1.0f, 1.0f);
  EXPECT_TRUE(log_.HasError("Sgl::u::LFSR::LFSR", c.message)) << log_.Dump();
  Sgl::u::LFSR_tester tester(c.reg_len, static_cast<unsigned>(taps.size()), t, -1.0f, 1.0f);
  EXPECT_TRUE(log_.HasError("Sgl::u::LFSR_tester::LFSR_tester", c.message)) << log_.Dump();
  // One error per constructor. With no stages, tap 1 is out of range too, but only the length is
  // reported.
  EXPECT_EQ(log_.ErrorCount(), 2u) << log_.Dump();
  RecordingSink sink(1);
  ASSERT_TRUE(lfsr.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, 3);
  EXPECT_EQ(sink.All(), Floats({-1, -1, -1}));
  // The input has no influence on a refused tester: the 1 samples also give the lower level.
  EXPECT_EQ(sgltest::Drive(tester, {"in"}, Floats({1, -1, 1})), Floats({-1, -1, -1}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LfsrRefused,
    ::testing::Values(
        RefusedLfsr{
            "no_stages", 0, {1}, false, "reg_length == 0 - the register needs at least one stage"},
        RefusedLfsr{"tap_zero", 5, {0, 5}, false, "tap 0 outside the stages 1..5"},
        RefusedLfsr{"tap_beyond", 5, {3, 6}, false, "tap 6 outside the stages 1..5"},
        RefusedLfsr{"null_taps", 5, {3, 5}, true, "taps_idx == NULL for 2 taps"}),
    [](const ::testing::TestParamInfo<RefusedLfsr>& info) { return info.param.name; });

}  // namespace
