// The block kit: port lists keep their order and their definition form, the pair input waits
// for both lines in either order, routine tables pick by configuration, and the kernels compute
// exactly the written-out formulas.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Sgl_lib.h"
#include "kit/block_kit.h"
#include "kit/kernels.h"
#include "log_capture.h"

namespace {

namespace kit = Sgl::kit;
using Ports = std::vector<std::pair<std::string, std::vector<unsigned>>>;

// A bare block whose input ports come from a kit list, read back in definition order.
class KitBlock final : public Sgl::Block {
 public:
  // The number of lines must be set before the ports are defined, because a port that reaches
  // beyond it is refused. ClockGroupAll comes last and takes the same count from NoOfInputs.
  KitBlock(unsigned lines, const kit::PortList& ports) {
    SetName("KitBlock", false);
    SetNoOfInputs(lines, false);
    kit::DefineInputs(*this, ports);
    kit::ClockGroupAll(ClockGroups, NoOfInputs, 0);
  }
  // Copies the name and line numbers of each port in the order the block holds them. A refused
  // port doesn't appear, which is what KitRefusal relies on.
  Ports Defined() const {
    Ports out;
    for (const Sgl::input& port : DefinedInputs) out.push_back({port.get_name(), port.Inputs});
    return out;
  }
};

kit::PortList RealChannel() { return kit::Channel("in", false); }
kit::PortList RealChannelNoRe() { return kit::Channel("in", false, false); }
kit::PortList ComplexChannel() { return kit::Channel("in", true); }
// Names count from 1 and lines from 0, and a complex port takes two lines: "in1" covers 0 and 1,
// "in2" covers 2 and 3.
kit::PortList NumberedComplex() {
  kit::PortList ports;
  kit::AddNumbered(ports, "in", 2, true);
  return ports;
}
// With both flags false the list has just the numbered ports and the port for all lines; with both
// true, as in the next function, each numbered port also gets its .re and .im parts. The port for
// all lines comes last and has the plain name.
kit::PortList NumberedRealWithAll() { return kit::NumberedWithAll("in", 3, false, false); }
kit::PortList NumberedComplexWithAll() { return kit::NumberedWithAll("in", 2, true, true); }
kit::PortList ChannelThenNumbered() {
  kit::PortList ports = kit::Channel("in", false);
  kit::AddNumbered(ports, "in", 2, false);
  kit::AddAll(ports, "in_all", 2);
  return ports;
}

struct LayoutCase {
  const char* name;
  unsigned lines;
  // A plain function pointer: the table of cases stores how to build a list, and the list itself
  // is built when the test runs.
  kit::PortList (*make)();
  Ports expected;
};

class KitLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(KitLayout, PortsInDefinitionOrder) {
  const LayoutCase& c = GetParam();
  // The capture has to exist before the block, because the messages about ports are logged while
  // the block is being constructed.
  sgltest::LogCapture capture;
  KitBlock block(c.lines, c.make());
  EXPECT_EQ(block.Defined(), c.expected);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

// The line count must cover the highest line in the list: two complex ports need 4 lines. The
// lambda at the end turns the case name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, KitLayout,
    ::testing::Values(
        LayoutCase{"real", 1, RealChannel, {{"in", {0}}, {"in.re", {0}}}},
        LayoutCase{"real_without_re", 1, RealChannelNoRe, {{"in", {0}}}},
        LayoutCase{"complex", 2, ComplexChannel, {{"in", {0, 1}}, {"in.re", {0}}, {"in.im", {1}}}},
        LayoutCase{"numbered_complex",
                   4,
                   NumberedComplex,
                   {{"in1", {0, 1}},
                    {"in1.re", {0}},
                    {"in1.im", {1}},
                    {"in2", {2, 3}},
                    {"in2.re", {2}},
                    {"in2.im", {3}}}},
        LayoutCase{"numbered_real_with_all",
                   3,
                   NumberedRealWithAll,
                   {{"in1", {0}}, {"in2", {1}}, {"in3", {2}}, {"in", {0, 1, 2}}}},
        LayoutCase{"numbered_complex_with_all",
                   4,
                   NumberedComplexWithAll,
                   {{"in1", {0, 1}},
                    {"in1.re", {0}},
                    {"in1.im", {1}},
                    {"in2", {2, 3}},
                    {"in2.re", {2}},
                    {"in2.im", {3}},
                    {"in", {0, 1, 2, 3}}}},
        LayoutCase{"channel_then_numbered",
                   2,
                   ChannelThenNumbered,
                   {{"in", {0}},
                    {"in.re", {0}},
                    {"in1", {0}},
                    {"in1.re", {0}},
                    {"in2", {1}},
                    {"in2.re", {1}},
                    {"in_all", {0, 1}}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Out-of-range lines are refused by the component model in the words of the form used: a line,
// a pair, or a list (whose message names the index in the list, not the line).
struct RefusalCase {
  const char* name;
  // Filled in as name, first line and number of lines, with an optional flag that selects the list
  // form even for one line.
  kit::Port port;
  const char* message_part;
};

class KitRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KitRefusal, KeepsTheFormsMessage) {
  const RefusalCase& c = GetParam();
  sgltest::LogCapture capture;
  KitBlock block(1, {c.port});
  EXPECT_TRUE(block.Defined().empty());
  ASSERT_EQ(capture.ErrorCount(), 1u) << capture.Dump();
  EXPECT_NE(capture.lines()[0].message.find(c.message_part), std::string::npos) << capture.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, KitRefusal,
    ::testing::Values(RefusalCase{"single", {"x", 5, 1}, "Input number:5, too large"},
                      RefusalCase{"pair", {"x", 3, 2}, "Input number:3, (realis) too large"},
                      RefusalCase{
                          "pair_imaginary", {"x", 0, 2}, "Input number 1 (imaginaris) too large"},
                      RefusalCase{"listed_single", {"x", 5, 1, true}, "Input number:0, too large"},
                      RefusalCase{"list", {"x", 0, 3}, "Input number:1, too large"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct PairCase {
  const char* name;
  std::vector<std::pair<uint32_t, Sgl::Float>> arrivals;
  std::vector<bool> complete;  // after each arrival
  Sgl::Float re, im;           // the pair after the last arrival
};

// Its tests are registered under the prefix Orders/, which keeps them apart from the plain KitPair
// test below.
class KitPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(KitPair, CompleteOnceBothLinesArrived) {
  const PairCase& c = GetParam();
  Sgl::Complex pair(0.0f, 0.0f);
  uint32_t arrived = 0;
  // The pair and the counter carry over from one arrival to the next. TakePairLine stores the
  // value, counts it and returns true when the count reaches 2.
  for (size_t k = 0; k < c.arrivals.size(); ++k)
    EXPECT_EQ(kit::TakePairLine(pair, arrived, 2, c.arrivals[k].first, c.arrivals[k].second),
              c.complete[k])
        << "arrival " << k;
  EXPECT_EQ(pair.re, c.re);
  EXPECT_EQ(pair.im, c.im);
  // The counter goes back to 0 whenever a pair is complete, so it ends at 0 after two or four
  // arrivals and at 1 after three.
  EXPECT_EQ(arrived, c.arrivals.size() % 2);
}

// In "two_pairs" the second pair arrives imaginary part first and still ends as (6, 5). In
// "half_pair" the third arrival replaces only the real part, so the pair reads (7, 2), with the 2
// left over from the pair before.
INSTANTIATE_TEST_SUITE_P(
    Orders, KitPair,
    ::testing::Values(
        PairCase{"real_first", {{0, 1.5f}, {1, -2.0f}}, {false, true}, 1.5f, -2.0f},
        PairCase{"imag_first", {{1, 3.0f}, {0, 4.0f}}, {false, true}, 4.0f, 3.0f},
        PairCase{"two_pairs",
                 {{0, 1.0f}, {1, 2.0f}, {1, 5.0f}, {0, 6.0f}},
                 {false, true, false, true},
                 6.0f,
                 5.0f},
        PairCase{"half_pair", {{0, 1.0f}, {1, 2.0f}, {0, 7.0f}}, {false, true, false}, 7.0f, 2.0f}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST(KitPair, RestartsAtTheGivenCount) {
  Sgl::Float re = 0, im = 0;
  // The counter starts at 1, so a single arrival completes the pair of two. It then returns to the
  // last argument, 1, and not to 0, so the next arrival would complete a pair again.
  uint32_t arrived = 1;  // one constant line
  EXPECT_TRUE(kit::TakePairLine(re, im, arrived, 2, 0, 9.0f, 1));
  EXPECT_EQ(arrived, 1u);
  EXPECT_EQ(re, 9.0f);
}

TEST(KitRoutineTable, PicksByConfiguration) {
  // The first argument of Pick selects the outermost level and the third the innermost, so the
  // entries are numbered 4 * first + 2 * second + third. For k = 5 the arguments are true, false,
  // true, which leads to the entry 5.
  static constexpr kit::RoutineTable<int> table = {{{{0, 1}, {2, 3}}, {{4, 5}, {6, 7}}}};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(table.Pick((k & 4) != 0, (k & 2) != 0, (k & 1) != 0), k) << k;
}

// ---------------------------------------------------------------------------------------------
// Kernels against the formulas written out element by element (exact equality).

std::vector<Sgl::Float> Noise(size_t n, unsigned seed) {
  // A fixed seed repeats the same values on each run, and different seeds keep the coefficient and
  // state vectors unrelated. Another standard library may map the generator's output differently,
  // which does no harm, since both sides of a comparison use the same vectors.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<Sgl::Float> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

// The parameter is the number of state entries to update, or one less than the shortest sum. At 0
// the update loops check nothing and the sums have a single term.
class KitKernels : public ::testing::TestWithParam<int64_t> {};

TEST_P(KitKernels, TransposedUpdates) {
  const int64_t n = GetParam();
  // The highest index used below is 2 * (n - 1) + 3 = 2n + 1, which fits in 2n + 4 entries. The
  // extra room also means the vectors aren't empty when n is 0.
  const auto h = Noise(2 * n + 4, 1);
  const auto s0 = Noise(2 * n + 4, 2);
  const Sgl::Complex u(0.3f, -0.7f);

  // The kernels shift the state in place, with entry i taking its value from entry i + 1. The
  // expected values are therefore computed from the untouched s0, and s is reset from it before
  // each kernel.
  auto s = s0;
  kit::TransposedUpdate(s.data(), h.data(), u.re, n);
  // For i = 0 this is h[1] * u + s0[1], so h[0] has no part in the update. Exact equality needs
  // the kernel to round at the same places as the formula.
  for (int64_t i = 0; i < n; ++i) ASSERT_EQ(s[i], h[i + 1] * u.re + s0[i + 1]) << i;

  s = s0;
  // Two independent real updates share one interleaved state. Here both coefficient sets lie
  // interleaved in h, so they are passed as h and h + 1 with a step of 2: the even entries go with
  // u.re and the odd ones with u.im.
  kit::TransposedUpdatePairs(s.data(), h.data(), h.data() + 1, 2, u.re, u.im, n);
  for (int64_t i = 0; i < n; ++i) {
    ASSERT_EQ(s[2 * i], h[2 * i + 2] * u.re + s0[2 * i + 2]) << i;
    ASSERT_EQ(s[2 * i + 1], h[2 * i + 3] * u.im + s0[2 * i + 3]) << i;
  }

  s = s0;
  // Unlike the pair version, this multiplies as complex numbers, so both parts of u enter both
  // halves of the state.
  kit::ComplexTransposedUpdate(s.data(), h.data(), u, n);
  for (int64_t i = 0; i < n; ++i) {
    const Sgl::Complex p = u * Sgl::Complex(h[2 * i + 2], h[2 * i + 3]);
    ASSERT_EQ(s[2 * i], p.re + s0[2 * i + 2]) << i;
    ASSERT_EQ(s[2 * i + 1], p.im + s0[2 * i + 3]) << i;
  }
}

TEST_P(KitKernels, RecursiveUpdates) {
  const int64_t n = GetParam();
  const auto a = Noise(2 * n + 4, 3);
  const auto b = Noise(2 * n + 4, 4);
  const auto s0 = Noise(2 * n + 4, 5);
  const Sgl::Complex v(0.25f, 0.5f), y(-0.125f, 0.75f);

  auto s = s0;
  kit::RecursiveUpdate(s.data(), a.data(), b.data(), v.re, y.re, n);
  // The difference of the two products is formed first and the old state added last. Another
  // grouping can round differently and would fail the exact comparison.
  for (int64_t i = 0; i < n; ++i)
    ASSERT_EQ(s[i], (v.re * b[i + 1] - y.re * a[i + 1]) + s0[i + 1]) << i;

  s = s0;
  // Both halves use the same real coefficients, so a and b are read at i + 1 while the state is
  // read at steps of two.
  kit::RecursiveUpdatePairs(s.data(), a.data(), b.data(), v, y, n);
  for (int64_t i = 0; i < n; ++i) {
    ASSERT_EQ(s[2 * i], (v.re * b[i + 1] - y.re * a[i + 1]) + s0[2 * i + 2]) << i;
    ASSERT_EQ(s[2 * i + 1], (v.im * b[i + 1] - y.im * a[i + 1]) + s0[2 * i + 3]) << i;
  }

  s = s0;
  kit::ComplexRecursiveUpdate(s.data(), a.data(), b.data(), v, y, n);
  for (int64_t i = 0; i < n; ++i) {
    const Sgl::Complex t = v * Sgl::Complex(b[2 * i + 2], b[2 * i + 3]);
    const Sgl::Complex p = Sgl::Complex(a[2 * i + 2], a[2 * i + 3]) * y;
    // The grouping differs from the real version: the feedback product is taken from the old state
    // first, then the input product is added. In single precision, with t = 1 and s = p = 1e8,
    // this gives 1, while (t - p) + s gives 0.
    ASSERT_EQ(s[2 * i], t.re + (s0[2 * i + 2] - p.re)) << i;
    ASSERT_EQ(s[2 * i + 1], t.im + (s0[2 * i + 3] - p.im)) << i;
  }
}

TEST_P(KitKernels, PhaseSums) {
  // One more than the parameter, so there is at least one term; the expected sums start from the
  // first product.
  const uint32_t K = static_cast<uint32_t>(GetParam()) + 1;
  // The taps of L = 3 phases are interleaved, and phase k = 2 uses every third one. With K = 3
  // these are 2, 5 and 8, the last of the L * K = 9 entries.
  const uint32_t L = 3, k = 2;
  const auto hr = Noise(L * K, 6);
  const auto sr = Noise(K, 7);
  const auto hi = Noise(L * K, 8);
  const auto si = Noise(K, 9);
  std::vector<Sgl::Complex> hc(L * K), sc(K);
  // The complex vectors are made of the real ones, so the four sample and tap combinations work on
  // the same numbers.
  for (size_t i = 0; i < hc.size(); ++i) hc[i] = Sgl::Complex(hr[i], hi[i]);
  for (size_t i = 0; i < sc.size(); ++i) sc[i] = Sgl::Complex(sr[i], si[i]);

  // The running sums begin with the first product, not with zero plus that product, and each later
  // step adds the new product to the old sum in this order.
  Sgl::Float y = sr[0] * hr[k];
  Sgl::Complex yrc(sr[0] * hc[k].re, sr[0] * hc[k].im);
  // A real tap is turned into a complex one and multiplied as such, while a real sample with a
  // complex tap, the line before, is multiplied part by part.
  Sgl::Complex ycr = sc[0] * Sgl::Complex(hr[k]);
  Sgl::Complex ycc = sc[0] * hc[k];
  for (uint32_t i = 1; i < K; ++i) {
    const uint32_t j = k + i * L;
    y = sr[i] * hr[j] + y;
    yrc = Sgl::Complex(sr[i] * hc[j].re + yrc.re, sr[i] * hc[j].im + yrc.im);
    const Sgl::Complex p = sc[i] * Sgl::Complex(hr[j]);
    ycr = Sgl::Complex(p.re + ycr.re, p.im + ycr.im);
    const Sgl::Complex q = sc[i] * hc[j];
    ycc = Sgl::Complex(q.re + ycc.re, q.im + ycc.im);
  }
  EXPECT_EQ(kit::PhaseSum(sr.data(), hr.data(), k, L, K), y);
  const Sgl::Complex rc = kit::PhaseSum(sr.data(), hc.data(), k, L, K);
  const Sgl::Complex cr = kit::PhaseSum(sc.data(), hr.data(), k, L, K);
  const Sgl::Complex cc = kit::PhaseSum(sc.data(), hc.data(), k, L, K);
  EXPECT_EQ(rc.re, yrc.re);
  EXPECT_EQ(rc.im, yrc.im);
  EXPECT_EQ(cr.re, ycr.re);
  EXPECT_EQ(cr.im, ycr.im);
  EXPECT_EQ(cc.re, ycc.re);
  EXPECT_EQ(cc.im, ycc.im);
}

// The pair gives each of its sums with the bits of the sum on its own, for every tail length.
TEST_P(KitKernels, PhaseSumPairs) {
  // Four consecutive lengths are tried for each parameter, so each remainder of a division by 4
  // occurs. For the parameter 0 these are the lengths 1 to 4, for 63 they are 64 to 67.
  for (uint32_t K = static_cast<uint32_t>(GetParam()) + 1, last = K + 4; K < last; ++K) {
    const auto s = Noise(K, 10);
    const auto ha = Noise(K, 11);
    const auto hb = Noise(K, 12);
    Sgl::Float ya = 0.0f, yb = 0.0f;
    kit::PhaseSumPair(s.data(), ha.data(), hb.data(), K, ya, yb);
    Sgl::Float a = s[0] * ha[0], b = s[0] * hb[0];
    for (uint32_t i = 1; i < K; ++i) {
      a = s[i] * ha[i] + a;
      b = s[i] * hb[i] + b;
    }
    EXPECT_EQ(ya, a) << K;
    EXPECT_EQ(yb, b) << K;
    // Phase 0 with a step of 1 reads the taps one after another, so the general sum must give the
    // same bits as well. The next two tests use it in this form as their reference.
    EXPECT_EQ(kit::PhaseSum(s.data(), ha.data(), 0, 1, K), a) << K;
  }
}

// The pair on two lanes (samples doubled, taps interleaved) gives each sum with the bits of the
// sum on its own, for every tail length, reading nothing past the ends it is given.
TEST_P(KitKernels, PhaseSumPairLanes) {
  for (uint32_t K = static_cast<uint32_t>(GetParam()) + 1, last = K + 4; K < last; ++K) {
    const auto s = Noise(K, 13);
    const auto ha = Noise(K, 14);
    const auto hb = Noise(K, 15);
    std::vector<Sgl::Float> d(2 * K + 2), q(2 * K + 2, 0.0f);
    for (uint32_t i = 0; i < K; ++i) {
      // For two samples x and y, d starts x, x, y, y, and q starts ha[0], hb[0], ha[1], hb[1].
      // Multiplying entry by entry then puts the products for ha in the even places and those for
      // hb in the odd ones.
      d[2 * i] = d[2 * i + 1] = s[i];
      q[2 * i] = ha[i];
      q[2 * i + 1] = hb[i];
    }
    d[2 * K] = d[2 * K + 1] = 1e30f;  // whatever follows the history must not matter
    Sgl::Float ya = 0.0f, yb = 0.0f;
    kit::PhaseSumPairLanes(d.data(), q.data(), K, ya, yb);
    EXPECT_EQ(ya, kit::PhaseSum(s.data(), ha.data(), 0, 1, K)) << K;
    EXPECT_EQ(yb, kit::PhaseSum(s.data(), hb.data(), 0, 1, K)) << K;
  }
}

// The contiguous sum, its products four at a time, has the bits of the plain one for every
// count, reading no entry past the K it is given (the buffers end there).
TEST_P(KitKernels, PhaseSumContiguous) {
  for (uint32_t K = static_cast<uint32_t>(GetParam()) + 1, last = K + 4; K < last; ++K) {
    // Both vectors are exactly K long, so when K isn't a multiple of 4 the remaining one to three
    // products can't be formed as a full group.
    const auto s = Noise(K, 16);
    const auto h = Noise(K, 17);
    EXPECT_EQ(kit::PhaseSumContiguous(s.data(), h.data(), K),
              kit::PhaseSum(s.data(), h.data(), 0, 1, K))
        << K;
  }
}

// Covers the empty update and single-term sum (0), very short counts (1 and 2), one just below a
// multiple of 4 (7), an exact multiple (16), and a longer one that is odd (63).
INSTANTIATE_TEST_SUITE_P(Counts, KitKernels, ::testing::Values(0, 1, 2, 7, 16, 63));

}  // namespace
