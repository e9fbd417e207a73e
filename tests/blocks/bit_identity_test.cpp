// The filters must give the same bits in every build (debug, release, -O3 -march=x86-64-v3 with
// vector units that could contract products and sums into fused multiply-adds). Each FIR, IIR
// and L/M converter diagram of the table hashes its outputs against a constant of its own, so a
// failure names the configuration; the whole table in order gives the hash first pinned for
// the set. Nothing but the library is needed: no reference scripts, no files.
//
// Selected by the test name: ctest -R BitIdentity
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "vector_variants.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using sgltest::ComplexNoise;
using sgltest::Noise;

const size_t kSamples = 3000;

struct FilterCase {
  const char* name;
  std::function<std::unique_ptr<Sgl::Block>(Sgl::Clock_ptr master)> make;
  unsigned in_lines;
  uint32_t input_seed;
  uint64_t hash;  // the case's part of the set hash, computed once
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

template <typename BlockType, typename... Args>
std::function<std::unique_ptr<Sgl::Block>(Sgl::Clock_ptr)> Make(Args... args) {
  return [=](Sgl::Clock_ptr) { return std::make_unique<BlockType>(args...); };
}

// Order 6 (the sum of |a[k]| beyond a[0] stays below |a[0]|: stable), so the state loops are
// long enough to run vectorised.
const Sgl::Complex_vector kComplexOrder6{Sgl::Complex(2.0f, 0.5f),    Sgl::Complex(-0.6f, 0.3f),
                                         Sgl::Complex(0.2f, -0.1f),   Sgl::Complex(0.05f, 0.04f),
                                         Sgl::Complex(-0.03f, 0.02f), Sgl::Complex(0.01f, -0.01f),
                                         Sgl::Complex(0.004f, 0.002f)};
const Sgl::Complex_vector kComplexOrder5{Sgl::Complex(1.0f, 0.0f),    Sgl::Complex(-0.4f, 0.2f),
                                         Sgl::Complex(0.1f, 0.05f),   Sgl::Complex(-0.05f, 0.02f),
                                         Sgl::Complex(0.02f, -0.01f), Sgl::Complex(0.01f, 0.01f)};

// Every diagram in a domain of its own; the order is that of the set hash.
const std::vector<FilterCase> kFilterCases = {
    {"fir_real_64", Make<Sgl::u::FIR>(Noise(64, 1)), 1, 2, 0xd0c53578835e9256ull},
    {"fir_complex_in_complex_h_17", Make<Sgl::u::FIR>(true, ComplexNoise(17, 3)), 2, 4,
     0x19a952c482f88489ull},
    {"fir_real_in_complex_h_33", Make<Sgl::u::FIR>(false, ComplexNoise(33, 5)), 1, 6,
     0x2e2edf16351c70edull},
    {"fir_complex_in_real_h_21", Make<Sgl::u::FIR>(true, Noise(21, 7)), 2, 8,
     0xf260e80452443003ull},
    // Polyphase selection and shaping.
    {"fir_selected_n0_1_M_3_L_2", Make<Sgl::u::FIR>(Noise(40, 9), 1, 3, 2), 1, 10,
     0xd81432965b4c7238ull},
    {"iir_real_order4",
     [](Sgl::Clock_ptr) {
       Sgl::Float_vector a{1.0f, -1.2f, 0.95f, -0.4f, 0.08f}, b = Noise(5, 11);
       return std::make_unique<Sgl::u::IIR>(a, b);
     },
     1, 12, 0xe97b767375467320ull},
    {"iir_complex_in_complex_h_order6",
     [](Sgl::Clock_ptr) {
       Sgl::Complex_vector a = kComplexOrder6, b = ComplexNoise(7, 13);
       return std::make_unique<Sgl::u::IIR>(true, a, b);
     },
     2, 14, 0xc1a1b7a1c4ec7255ull},
    {"iir_real_in_complex_h_order5",
     [](Sgl::Clock_ptr) {
       Sgl::Complex_vector a = kComplexOrder5, b = ComplexNoise(6, 19);
       return std::make_unique<Sgl::u::IIR>(a, b);
     },
     1, 20, 0x93fd4a95c3aaf171ull},
    {"src_real_3_2_48",
     [](Sgl::Clock_ptr master) {
       return std::make_unique<Sgl::u::SamplingRateConversion>(master, 3, 2, Noise(48, 15));
     },
     1, 16, 0xe713b76cf8d51f1dull},
    {"src_complex_2_3_30",
     [](Sgl::Clock_ptr master) {
       return std::make_unique<Sgl::u::SamplingRateConversion>(true, master, 2, 3,
                                                               ComplexNoise(30, 17));
     },
     2, 18, 0xebedef277795f003ull},
};

// Forms outside the set hash (added after it was pinned), each pinned on its own; order 6 with
// the sum of |a[k]| beyond a[0] below |a[0]|, as above.
const std::vector<FilterCase> kMoreFilterCases = {
    {"iir_complex_in_real_h_order6",
     [](Sgl::Clock_ptr) {
       Sgl::Float_vector a{1.0f, -0.5f, 0.2f, -0.1f, 0.05f, -0.02f, 0.01f}, b = Noise(7, 21);
       return std::make_unique<Sgl::u::IIR>(true, a, b);
     },
     2, 22, 0xc0b53a8515a1b51aull},
    // Orders from 9 on run the AVX2 state updates (eight or more entries per pass); the sum of
    // |a[k]| beyond a[0] below |a[0]|.
    {"iir_real_order12",
     [](Sgl::Clock_ptr) {
       Sgl::Float_vector a{1.0f,   -0.3f, 0.1f,   -0.08f, 0.06f,  -0.05f, 0.04f,
                           -0.03f, 0.03f, -0.02f, 0.02f,  -0.01f, 0.01f};
       Sgl::Float_vector b = Noise(13, 31);
       return std::make_unique<Sgl::u::IIR>(a, b);
     },
     1, 32, 0xb31837fbbc38b46full},
    {"iir_complex_in_real_h_order10",
     [](Sgl::Clock_ptr) {
       Sgl::Float_vector a{1.0f,  -0.4f,  0.15f, -0.1f,  0.05f, -0.04f,
                           0.03f, -0.02f, 0.02f, -0.01f, 0.01f};
       Sgl::Float_vector b = Noise(11, 33);
       return std::make_unique<Sgl::u::IIR>(true, a, b);
     },
     2, 34, 0x13d99b7d95c8ff20ull},
    {"iir_complex_in_complex_h_order9",
     [](Sgl::Clock_ptr) {
       Sgl::Complex_vector a = kComplexOrder6, b = ComplexNoise(10, 35);
       a.resize(10, Sgl::Complex(0.002f, -0.001f));
       return std::make_unique<Sgl::u::IIR>(true, a, b);
     },
     2, 36, 0xf1c9ca98a774aed3ull},
    {"iir_real_in_complex_h_order9",
     [](Sgl::Clock_ptr) {
       Sgl::Complex_vector a = kComplexOrder5, b = ComplexNoise(10, 37);
       a.resize(10, Sgl::Complex(0.001f, 0.001f));
       return std::make_unique<Sgl::u::IIR>(a, b);
     },
     1, 38, 0xeda0ebe22f30ab9full},
    // Real rate converters with three or more phases per input (eight phase sums at a time):
    // two groups per input, the second one part full; three or four phases; eight or nine.
    {"src_real_11_1_99",
     [](Sgl::Clock_ptr master) {
       return std::make_unique<Sgl::u::SamplingRateConversion>(master, 11, 1, Noise(99, 23));
     },
     1, 24, 0x8e85094c9b78dfc6ull},
    {"src_real_7_2_40",
     [](Sgl::Clock_ptr master) {
       return std::make_unique<Sgl::u::SamplingRateConversion>(master, 7, 2, Noise(40, 25));
     },
     1, 26, 0x719e8a0ea31ab67bull},
    {"src_real_25_3_75",
     [](Sgl::Clock_ptr master) {
       return std::make_unique<Sgl::u::SamplingRateConversion>(master, 25, 3, Noise(75, 27));
     },
     1, 28, 0xb1e43d0873524fafull},
    // Fewer phases per input: the general routine in every variant.
    {"src_real_2_5_24",
     [](Sgl::Clock_ptr master) {
       return std::make_unique<Sgl::u::SamplingRateConversion>(master, 2, 5, Noise(24, 29));
     },
     1, 30, 0x9acd3133f83b5b43ull},
};

// Runs kSamples frames of noise through the case's block and returns what its "out" port
// emitted; the sink follows the block's output clock.
std::vector<Sgl::Float> Outputs(const FilterCase& c) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  std::unique_ptr<Sgl::Block> block = c.make(master);
  sgltest::PlaybackSource source(master, c.in_lines, Noise(kSamples * c.in_lines, c.input_seed));
  sgltest::RecordingSink sink(static_cast<unsigned>(block->Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> block->Input("in"));
  EXPECT_TRUE(block->Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, kSamples);
  return sink.All();
}

class FilterBitIdentity
    : public BlocksTest,
      public ::testing::WithParamInterface<std::tuple<FilterCase, Sgl::vec::Variant>> {};

// Every variant of the vector kernels gives the pinned bits (the blocks pick their routines
// when they are built).
TEST_P(FilterBitIdentity, OutputsHaveThePinnedBits) {
  const FilterCase& c = std::get<0>(GetParam());
  sgltest::ScopedVariant variant(std::get<1>(GetParam()));
  if (!variant.supported()) GTEST_SKIP() << "variant not supported by this processor";
  const uint64_t hash = sgltest::Fnv1a::Of(Outputs(c));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  EXPECT_EQ(hash, c.hash) << std::hex << c.name << ": hash 0x" << hash;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterBitIdentity,
    ::testing::Combine(::testing::ValuesIn(kFilterCases),
                       ::testing::ValuesIn(sgltest::AllVariants())),
    [](const ::testing::TestParamInfo<std::tuple<FilterCase, Sgl::vec::Variant>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             sgltest::VariantName(std::get<1>(info.param));
    });

INSTANTIATE_TEST_SUITE_P(
    MoreFilters, FilterBitIdentity,
    ::testing::Combine(::testing::ValuesIn(kMoreFilterCases),
                       ::testing::ValuesIn(sgltest::AllVariants())),
    [](const ::testing::TestParamInfo<std::tuple<FilterCase, Sgl::vec::Variant>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             sgltest::VariantName(std::get<1>(info.param));
    });

// Hash of the outputs of the whole table, in order, in one process.
uint64_t FilterSetHash() {
  sgltest::Fnv1a hash;
  for (const FilterCase& c : kFilterCases) hash.Add(Outputs(c));
  Sgl::Clock::FreeClocks();
  return hash.value();
}

// Computed once from a debug build; a change means the float operations of a filter changed.
const uint64_t kFilterSetHash = 0x45efbb3b69c60e7aull;

TEST_F(BlocksTest, BitIdentityOfFilterOutputs) {
  for (Sgl::vec::Variant v : sgltest::AllVariants()) {
    sgltest::ScopedVariant variant(v);
    if (!variant.supported()) continue;
    const uint64_t hash = FilterSetHash();
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
    EXPECT_EQ(hash, kFilterSetHash) << std::hex << sgltest::VariantName(v) << ": hash 0x" << hash;
    // The same process twice gives the same bits (no state survives a diagram).
    EXPECT_EQ(FilterSetHash(), hash);
  }
}

}  // namespace
