// Constellations, symbol mapper and symbol demapper.
#include <cmath>
#include <limits>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::Floats;
using FrameSource = sgltest::PlaybackSource;
using Sgl::e::ModulationType;
using sgltest::RecordingSink;

const double kPi = 3.14159265358979323846;
const Sgl::Float kNaN = std::numeric_limits<Sgl::Float>::quiet_NaN();

struct Point {
  double re, im;
};

// Points at angle index k of M equal steps, rotated by phi.
std::vector<Point> OnCircle(std::initializer_list<int> angle_index, double phi) {
  // The position in the list is the symbol number and the entry is its angle step. In {0, 1, 3, 2,
  // 6, 7, 5, 4} symbol 2 has index 3, so with phi 0 it lies at 135 degrees.
  std::vector<Point> points;
  const double M = static_cast<double>(angle_index.size());
  for (int k : angle_index)
    points.push_back({std::cos(phi + 2 * kPi * k / M), std::sin(phi + 2 * kPi * k / M)});
  return points;
}
std::vector<Point> Rotated(std::vector<Point> points, double phi) {
  // Both new coordinates are worked out from the old point before the assignment, so p.re is not
  // overwritten too early.
  for (Point& p : points)
    p = {p.re * std::cos(phi) - p.im * std::sin(phi), p.re * std::sin(phi) + p.im * std::cos(phi)};
  return points;
}

// The points are listed in symbol order, and is_real is the flag the call is expected to set, not
// an input.
struct ConstellationCase {
  const char* name;
  ModulationType type;
  unsigned bits;
  Sgl::Float phi;
  bool is_real;
  std::vector<Point> points;
};

// Square grid of 16-QAM, symbols 0 .. 15 (Gray labelled on both axes).
const std::vector<Point> kQAM16 = {{-1.5, -1.5}, {-0.5, -1.5}, {1.5, -1.5},  {0.5, -1.5},
                                   {0.5, -0.5},  {1.5, -0.5},  {-0.5, -0.5}, {-1.5, -0.5},
                                   {-1.5, 1.5},  {-0.5, 1.5},  {1.5, 1.5},   {0.5, 1.5},
                                   {0.5, 0.5},   {1.5, 0.5},   {-0.5, 0.5},  {-1.5, 0.5}};
const std::vector<Point> kQAM4 = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
// Symbol s has amplitude s / 7, in plain counting order without Gray labels.
const std::vector<Point> kASK8 = {{0, 0},       {1.0 / 7, 0}, {2.0 / 7, 0}, {3.0 / 7, 0},
                                  {4.0 / 7, 0}, {5.0 / 7, 0}, {6.0 / 7, 0}, {1, 0}};
const std::vector<Point> kASK4 = {{0, 0}, {1.0 / 3, 0}, {2.0 / 3, 0}, {1, 0}};

class ConstellationCases : public BlocksTest,
                           public ::testing::WithParamInterface<ConstellationCase> {};

// Compares the count returned, the real flag and each point with the case.
TEST_P(ConstellationCases, Points) {
  const ConstellationCase& c = GetParam();
  Sgl::Complex_vector points;
  // Starts as the opposite of the expected flag, so the test fails if the call leaves it alone.
  bool is_real = !c.is_real;
  EXPECT_EQ(getConstellation(points, c.type, c.phi, c.bits, is_real), c.points.size());
  EXPECT_EQ(is_real, c.is_real);
  // Stops here on a wrong size, as the loop would otherwise index past the end of the expected
  // points.
  ASSERT_EQ(points.size(), c.points.size());
  for (size_t n = 0; n < points.size(); ++n) {
    // Angles are formed in single precision: residues up to a few 1e-7.
    EXPECT_NEAR(points[n].re, c.points[n].re, 1e-6) << "symbol " << n;
    EXPECT_NEAR(points[n].im, c.points[n].im, 1e-6) << "symbol " << n;
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// An offset turns a real constellation complex, since its points leave the real axis; PSK2 and
// ASK4 show this. PSK with 0 bits is a single point that counts as complex even at offset 0. In
// PSK4, going round the circle meets symbols 0, 1, 3, 2, so neighbours differ in one bit.
INSTANTIATE_TEST_SUITE_P(
    Types, ConstellationCases,
    ::testing::Values(
        ConstellationCase{"PSK2_real", ModulationType::PSK, 1, 0.0f, true, OnCircle({0, 1}, 0)},
        ConstellationCase{"PSK2_offset_complex", ModulationType::PSK, 1, 0.3f, false,
                          OnCircle({0, 1}, 0.3f)},
        ConstellationCase{"PSK4_on_axes",
                          ModulationType::PSK,
                          2,
                          0.0f,
                          false,
                          {{1, 0}, {0, 1}, {0, -1}, {-1, 0}}},
        ConstellationCase{"PSK8_angle_labels", ModulationType::PSK, 3, 0.0f, false,
                          OnCircle({0, 1, 3, 2, 6, 7, 5, 4}, 0)},
        ConstellationCase{"PSK8_offset", ModulationType::PSK, 3, -0.2f, false,
                          OnCircle({0, 1, 3, 2, 6, 7, 5, 4}, -0.2f)},
        ConstellationCase{"PSK1_point", ModulationType::PSK, 0, 0.0f, false, {{1, 0}}},
        ConstellationCase{"ASK8_real", ModulationType::ASK, 3, 0.0f, true, kASK8},
        ConstellationCase{"ASK4_offset_complex", ModulationType::ASK, 2, 0.5f, false,
                          Rotated(kASK4, 0.5f)},
        ConstellationCase{"QAM4", ModulationType::QAM, 2, 0.0f, false, kQAM4},
        ConstellationCase{"QAM16", ModulationType::QAM, 4, 0.0f, false, kQAM16},
        ConstellationCase{"QAM16_offset", ModulationType::QAM, 4, 0.7f, false,
                          Rotated(kQAM16, 0.7f)}),
    [](const ::testing::TestParamInfo<ConstellationCase>& info) { return info.param.name; });

// Grid and amplitude points are exact in single precision.
TEST_F(BlocksTest, GridAndAmplitudePointsAreExact) {
  Sgl::Complex_vector points;
  bool is_real = false;
  // The halves of the grid are exact in binary, so the comparison needs no tolerance.
  getConstellation(points, ModulationType::QAM, 0.0f, 4, is_real);
  EXPECT_EQ(points[2].re, 1.5f);
  EXPECT_EQ(points[2].im, -1.5f);
  // The same list is passed again and must now hold the ASK points in place of the QAM ones. 5/7
  // has no exact binary form, so the value must equal the single-precision quotient bit for bit.
  getConstellation(points, ModulationType::ASK, 0.0f, 3, is_real);
  EXPECT_EQ(points[5].re, 5.0f / 7.0f);
  EXPECT_EQ(points[5].im, 0.0f);
}

// The returned count is 2^bits even for a refused type or size, as DPSK with 2 bits gives 4. From
// 32 bits on the count no longer fits 32 bits and 0 is returned.
struct RefusedConstellation {
  const char* name;
  ModulationType type;
  unsigned bits;
  uint32_t returned;
  const char* message;
};

class RefusedConstellations : public BlocksTest,
                              public ::testing::WithParamInterface<RefusedConstellation> {};

TEST_P(RefusedConstellations, LeaveTheListAndLogOneError) {
  const RefusedConstellation& c = GetParam();
  // One recognisable point stands in the list beforehand; a refusal must neither clear nor
  // overwrite it.
  Sgl::Complex_vector points(1, Sgl::Complex(7.0f, 8.0f));
  bool is_real = false;
  EXPECT_EQ(getConstellation(points, c.type, 0.5f, c.bits, is_real), c.returned);
  // The flag must become true although it went in false and the offset is not zero. This is what
  // gives a refused mapper or demapper a single real line.
  EXPECT_TRUE(is_real);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].re, 7.0f);
  ASSERT_EQ(log_.lines().size(), 1u) << log_.Dump();
  EXPECT_TRUE(log_.lines()[0].is_error);
  EXPECT_EQ(log_.lines()[0].source, "getConstellation");
  EXPECT_EQ(log_.lines()[0].message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedConstellations,
    ::testing::Values(
        RefusedConstellation{"DPSK", ModulationType::DPSK, 2, 4, "Unsupported modulation type"},
        RefusedConstellation{"out_of_range_type", static_cast<ModulationType>(9), 1, 2,
                             "Unsupported modulation type"},
        RefusedConstellation{"QAM_odd_bits", ModulationType::QAM, 3, 8,
                             "Unsupported modulation QAM bits_per_symbol value 3"},
        RefusedConstellation{"ASK_no_bits", ModulationType::ASK, 0, 1,
                             "Unsupported modulation ASK bits_per_symbol value 0"},
        RefusedConstellation{"PSK_32_bits", ModulationType::PSK, 32, 0,
                             "Unsupported bits_per_symbol value 32 (at most 31)"},
        RefusedConstellation{"QAM_huge_bits", ModulationType::QAM, 4000000000u, 0,
                             "Unsupported bits_per_symbol value 4000000000 (at most 31)"}),
    [](const ::testing::TestParamInfo<RefusedConstellation>& info) { return info.param.name; });

// --- Mapper -> demapper ------------------------------------------------------------------------

struct LoopCase {
  ModulationType type;
  unsigned bits;
  Sgl::Float phi;
};

std::string LoopName(const ::testing::TestParamInfo<LoopCase>& info) {
  // Indexed by the numeric value of the enum, so the order must follow it. DPSK holds its place
  // although no loop case uses it.
  const char* names[] = {"PSK", "ASK", "DPSK", "QAM"};
  // The suffix keeps names apart when the same type and size run with both offsets: PSK3 and
  // PSK3_offset.
  return std::string(names[static_cast<int>(info.param.type)]) + std::to_string(info.param.bits) +
         (info.param.phi == 0.0f ? "" : "_offset");
}

class MappingLoopback : public BlocksTest, public ::testing::WithParamInterface<LoopCase> {};

// Every symbol number, then a scrambled run: the demapper gives back every bit line for line,
// and the mapper emits exactly the constellation's points.
TEST_P(MappingLoopback, RecoversEverySymbol) {
  const LoopCase& c = GetParam();
  Sgl::u::SymbolMapper mapper(c.type, c.bits, c.phi);
  Sgl::u::SymbolDemapper demapper(c.type, c.bits, c.phi);
  // Mapper and demapper are each built from type, bits and offset, so their line counts must agree
  // before they can be connected.
  ASSERT_EQ(mapper.isOutputReal(), demapper.isInputReal());
  ASSERT_EQ(mapper.getBitsPerSymbol(), c.bits);
  ASSERT_EQ(demapper.getBitsPerSymbol(), c.bits);
  const unsigned M = 1u << c.bits;
  std::vector<unsigned> symbols;
  // Counting through all symbols first ensures that each point of the constellation is used at
  // least once.
  for (unsigned s = 0; s < M; ++s) symbols.push_back(s);
  // The product wraps modulo 2^32, is shifted and then reduced to the symbol range, so symbols
  // follow each other out of counting order. For M = 8, i = 1 gives 20737779 % 8 = 3.
  for (unsigned i = 0; i < 3 * M; ++i) symbols.push_back((i * 2654435761u >> 7) % M);
  std::vector<Sgl::Float> bits;
  // Bits go out lowest first, one per line: symbol 6 of 8 becomes 0, 1, 1.
  for (unsigned s : symbols)
    for (unsigned k = 0; k < c.bits; ++k) bits.push_back(static_cast<Sgl::Float>((s >> k) & 1u));

  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, c.bits, bits);
  const unsigned symbol_lines = mapper.isOutputReal() ? 1 : 2;
  RecordingSink points(symbol_lines);
  RecordingSink sink(c.bits);
  ASSERT_TRUE(source.Output("out") >> mapper.Input("in"));
  ASSERT_TRUE(mapper.Output("out") >> demapper.Input("in"));
  // The mapper output feeds two inputs at once, so the points are recorded from the same run that
  // the demapper decides.
  ASSERT_TRUE(mapper.Output("out") >> points.Input("in"));
  ASSERT_TRUE(demapper.Output("out") >> sink.Input("in"));
  // Each cycle carries one symbol.
  Sgl::Clock::Execute(master, symbols.size());
  // Without noise each decision must be right, so the lists are compared exactly, symbol for
  // symbol.
  EXPECT_EQ(sink.All(), bits);

  Sgl::Complex_vector constellation;
  bool is_real = false;
  // The points are fetched with the mapper's own parameters. No tolerance is allowed, because the
  // mapper has to emit these very values and not compute them anew.
  getConstellation(constellation, c.type, c.phi, c.bits, is_real);
  std::vector<Sgl::Float> expected;
  for (unsigned s : symbols) {
    expected.push_back(constellation[s].re);
    // A real constellation has no line for the imaginary part, so nothing is expected for it.
    if (symbol_lines == 2) expected.push_back(constellation[s].im);
  }
  EXPECT_EQ(points.All(), expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// Sizes start at 1 because a mapper with 0 bits has no input line to play. QAM takes even sizes
// only, since odd ones are refused. Each offset gives 8 + 6 + 4 = 18 cases, 36 in all.
std::vector<LoopCase> AllLoopCases() {
  std::vector<LoopCase> cases;
  for (Sgl::Float phi : {0.0f, 0.4f}) {
    for (unsigned bits = 1; bits <= 8; ++bits) cases.push_back({ModulationType::PSK, bits, phi});
    for (unsigned bits = 1; bits <= 6; ++bits) cases.push_back({ModulationType::ASK, bits, phi});
    for (unsigned bits = 2; bits <= 8; bits += 2) cases.push_back({ModulationType::QAM, bits, phi});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(TypesAndSizes, MappingLoopback, ::testing::ValuesIn(AllLoopCases()),
                         LoopName);

// --- Mapper --------------------------------------------------------------------------------------

struct MapperCase {
  const char* name;
  ModulationType type;
  unsigned bits;
  Sgl::Float phi;
  std::vector<Sgl::Float> in;  // one set per cycle
  bool reversed;
  // One value per cycle for a real constellation, or the real and imaginary part in turn for a
  // complex one.
  std::vector<Sgl::Float> out;
};

class MapperCases : public BlocksTest, public ::testing::WithParamInterface<MapperCase> {};

TEST_P(MapperCases, Emits) {
  const MapperCase& c = GetParam();
  Sgl::u::SymbolMapper mapper(c.type, c.bits, c.phi);
  const std::vector<Sgl::Float> out = sgltest::RunThrough(mapper, c.bits, c.in, c.reversed);
  ASSERT_EQ(out.size(), c.out.size());
  // The small tolerance covers angles in single precision: the sine of the float nearest to pi is
  // about -9e-8, not 0.
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 2e-7) << i;
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapperCases,
    ::testing::Values(
        MapperCase{"BPSK_one_line", ModulationType::PSK, 1, 0.0f, Floats({0, 1}), false,
                   Floats({1, -1})},
        MapperCase{"threshold_half_is_one", ModulationType::PSK, 1, 0.0f,
                   Floats({0.5, 0.49999, -3, 7}), false, Floats({-1, 1, 1, -1})},
        MapperCase{"nan_is_zero", ModulationType::PSK, 1, 0.0f, {kNaN}, false, Floats({1})},
        MapperCase{
            "ASK_symbol_5", ModulationType::ASK, 3, 0.0f, Floats({1, 0, 1}), true, {5.0f / 7.0f}},
        MapperCase{"ASK_rotated",
                   ModulationType::ASK,
                   1,
                   0.6f,
                   Floats({1}),
                   false,
                   {std::cos(0.6f), std::sin(0.6f)}},
        MapperCase{"QAM16_symbol_2_either_order", ModulationType::QAM, 4, 0.0f,
                   Floats({0, 1, 0, 0, 0, 1, 0, 0}), true, Floats({1.5, -1.5, 1.5, -1.5})},
        MapperCase{"PSK4_complex", ModulationType::PSK, 2, 0.0f, Floats({1, 1}), false,
                   Floats({-1, 0})}),
    [](const ::testing::TestParamInfo<MapperCase>& info) { return info.param.name; });

// --- Demapper ----------------------------------------------------------------------------------

struct DemapperCase {
  const char* name;
  ModulationType type;
  unsigned bits;
  std::vector<Sgl::Float> in;  // one sample (1 or 2 lines) per cycle
  // Pairs of output line and value in order of arrival, so the test checks the order of emission
  // as well as the bits.
  std::vector<std::pair<unsigned, Sgl::Float>> out;
};

class DemapperCases : public BlocksTest, public ::testing::WithParamInterface<DemapperCase> {};

TEST_P(DemapperCases, Decides) {
  const DemapperCase& c = GetParam();
  Sgl::u::SymbolDemapper demapper(c.type, c.bits);
  // The width of a sample follows from the constellation, so a case must list its inputs to suit:
  // one value per cycle if real, two if complex.
  const unsigned lines = demapper.isInputReal() ? 1 : 2;
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, lines, c.in, true);
  RecordingSink sink(c.bits);
  ASSERT_TRUE(source.Output("out") >> demapper.Input("in"));
  ASSERT_TRUE(demapper.Output("out") >> sink.Input("in"));
  // Four values on the two lines of QAM last two cycles.
  Sgl::Clock::Execute(master, c.in.size() / lines);
  EXPECT_EQ(sink.arrivals(), c.out);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// A tie goes to the lower symbol number. In BPSK, 0.0 is equally far from 1 and -1 and gives bit
// 0. In 4-QAM, (0, -0.5) lies between symbols 0 and 1 and gives 0, while (0, 0.5) lies between 2
// and 3 and gives 2, sent as 0 then 1. A NaN coordinate gives symbol 0 whatever the other
// coordinate is.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemapperCases,
    ::testing::Values(
        DemapperCase{"BPSK_zero_and_positive_are_bit0",
                     ModulationType::PSK,
                     1,
                     Floats({0.0, 0.2, -0.5}),
                     {{0, 0}, {0, 0}, {0, 1}}},
        DemapperCase{"halfway_takes_lower_symbol",
                     ModulationType::QAM,
                     2,
                     Floats({0, -0.5, 0, 0.5}),
                     {{0, 0}, {1, 0}, {0, 0}, {1, 1}}},
        DemapperCase{"nan_is_symbol_0", ModulationType::QAM, 2, {kNaN, 0.5f}, {{0, 0}, {1, 0}}},
        DemapperCase{"symbol_6_of_8_lsb_first",
                     ModulationType::ASK,
                     3,
                     {6.0f / 7.0f},
                     {{0, 0}, {1, 1}, {2, 1}}}),
    [](const ::testing::TestParamInfo<DemapperCase>& info) { return info.param.name; });

// --- Without a constellation -------------------------------------------------------------------

struct EmptyCase {
  const char* name;
  ModulationType type;
  unsigned bits;
};

class WithoutConstellation : public BlocksTest, public ::testing::WithParamInterface<EmptyCase> {};

// The constructor's error stays the only line; each set then gives zeros and nothing is read
// from the empty table.
TEST_P(WithoutConstellation, EmitZeros) {
  const EmptyCase& c = GetParam();
  Sgl::u::SymbolMapper mapper(c.type, c.bits, 0.25f);
  Sgl::u::SymbolDemapper demapper(c.type, c.bits, 0.25f);
  // With no points there is no second dimension, so both blocks fall back to one real line, even
  // with an offset that would make a valid constellation complex.
  EXPECT_TRUE(mapper.isOutputReal());
  EXPECT_TRUE(demapper.isInputReal());
  // The names "out" and "out.re" must both lead to that one line, so that a diagram wired by
  // either name still connects.
  EXPECT_EQ(mapper.Output("out").Outputs, std::vector<unsigned>({0}));
  EXPECT_EQ(mapper.Output("out.re").Outputs, std::vector<unsigned>({0}));
  // The bit side keeps its full width, even 32 or 40 lines, and only the symbol side shrinks.
  EXPECT_EQ(mapper.Input("in").Inputs.size(), c.bits);
  EXPECT_EQ(demapper.Input("in").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(demapper.Output("out").Outputs.size(), c.bits);
  // One error comes from each of the two constructors.
  EXPECT_EQ(log_.ErrorCount(), 2u) << log_.Dump();
  // Emptied so that the last check sees only what the runs below log.
  log_.clear();

  if (c.bits == 0) return;  // no bit lines: nothing to play
  // Three full sets of ones: with 3 bits, nine values must give three zeros. The two samples fed
  // to the demapper must then give six.
  std::vector<Sgl::Float> ones(3 * c.bits, 1.0f);
  EXPECT_EQ(sgltest::RunThrough(mapper, c.bits, ones), Floats({0, 0, 0}));
  EXPECT_EQ(sgltest::RunThrough(demapper, 1, Floats({0.9, -0.9})),
            std::vector<Sgl::Float>(2 * c.bits, 0.0f));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The cases reach the empty table in different ways: an unsupported type, an odd QAM size, ASK
// without bits and sizes above the limit of 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutConstellation,
    ::testing::Values(EmptyCase{"DPSK", ModulationType::DPSK, 2},
                      EmptyCase{"QAM_odd", ModulationType::QAM, 3},
                      EmptyCase{"ASK_no_bits_no_lines", ModulationType::ASK, 0},
                      EmptyCase{"PSK_32_bits", ModulationType::PSK, 32},
                      EmptyCase{"QAM_40_bits", ModulationType::QAM, 40}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

// --- Layout ------------------------------------------------------------------------------------

TEST_F(BlocksTest, MapperAndDemapperLayout) {
  Sgl::u::SymbolMapper mapper(ModulationType::QAM, 4);
  Sgl::u::SymbolDemapper demapper(ModulationType::QAM, 4);
  EXPECT_EQ(mapper.GetName(), "Symbol Mapper");
  EXPECT_EQ(demapper.GetName(), "Symbol Demapper");
  EXPECT_EQ(mapper.Input("in").Inputs, std::vector<unsigned>({0, 1, 2, 3}));
  EXPECT_EQ(mapper.Input("in3").Inputs, std::vector<unsigned>({2}));
  EXPECT_EQ(mapper.Output("out").Outputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(mapper.Output("out.im").Outputs, std::vector<unsigned>({1}));
  EXPECT_EQ(demapper.Input("in").Inputs, std::vector<unsigned>({0, 1}));
  EXPECT_EQ(demapper.Input("in.im").Inputs, std::vector<unsigned>({1}));
  EXPECT_EQ(demapper.Output("out").Outputs, std::vector<unsigned>({0, 1, 2, 3}));
  EXPECT_EQ(demapper.Output("out4").Outputs, std::vector<unsigned>({3}));
  // Both blocks must refuse a constant on an input, whether it is a bit line or part of a sample.
  EXPECT_FALSE(mapper.SetConstInput("in1", 1.0f));
  EXPECT_FALSE(demapper.SetConstInput("in.re", 1.0f));

  // A real demapper still answers to "in.re", which is the same line as "in".
  Sgl::u::SymbolDemapper bpsk(ModulationType::PSK, 1);
  EXPECT_TRUE(bpsk.isInputReal());
  EXPECT_EQ(bpsk.Input("in").Inputs, std::vector<unsigned>({0}));
  EXPECT_EQ(bpsk.Input("in.re").Inputs, std::vector<unsigned>({0}));
}

}  // namespace
