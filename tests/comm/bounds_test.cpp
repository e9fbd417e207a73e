// Arguments that would size a table without bound (constellations of 2^28 points and more, a
// negative count passed as unsigned, huge buffers): each is refused with its error line and the
// block still carries a diagram, emitting 0.0 where it cannot work. Every case runs in a child
// under a 2 GB address-space limit, where the unbounded allocation fails.
#include <gtest/gtest.h>

#include <climits>

#include "Sgl_lib.h"
#include "bounded_child.h"

namespace {

using sgltest::LinesMessage;
using sgltest::PlayThrough;
using sgltest::RefusalCase;
using sgltest::SameAsReference;
using sgltest::SameValues;
using Floats = std::vector<Sgl::Float>;
using Sgl::e::ModulationType;

// `block` takes `cycles` frames of `lines` ones on port "in" and must emit `count` zeros on
// port `out`.
template <typename BlockType>
std::string EmitsZeros(Sgl::Clock_ptr master, BlockType& block, unsigned lines,
                       unsigned long cycles, size_t count, const char* in = "in",
                       const char* out = "out") {
  // A problem noted during the run and a difference in the samples end up in one string. The
  // caller gives count separately since it need not equal lines * cycles: a 30-bit demapper reads
  // 2 values here and owes 60 zeros.
  std::string why;
  const Floats got =
      PlayThrough(master, block, in, lines, out, Floats(lines * cycles, 1.0f), cycles, why);
  return why + SameValues(got, Floats(count, 0.0f));
}

// With 30 bits the two cycles carry 60 ones in, and the single real output line then gives two
// zeros.
std::string MapperZeros(Sgl::Clock_ptr m, ModulationType type, unsigned bits) {
  // As for any refused constellation the output is one real line.
  Sgl::u::SymbolMapper block(type, bits);
  return EmitsZeros(m, block, bits, 2, 2);
}

const char* const kConstellation = "constellation left unchanged";

// The size comes as text because each case spells out the number it expects; 268435456 is 2^28.
std::string ConstellationMessage(const char* values) {
  return std::string("constellation (=") + values + " values) must be at most 268435456 - " +
         kConstellation;
}

// A converter refused for its line count keeps the lines of one sample and emits nothing.
template <typename Converter>
std::string KeepsOneSample(Sgl::Clock_ptr m) {
  // 2^20 outputs of 256 lines make 2^28 lines, the product the error line must report.
  Converter block(m, 1u << 20, 256);
  // 512 values on 256 lines last exactly two cycles, the length of the run below.
  sgltest::PlaybackSource source(m, 256, Floats(512, 1.0f));
  std::string why;
  if (!(source.Output("out") >> block.Input("in"))) why += " cannot feed in";
  if (Sgl::Clock::Execute(m, 2) != 0) why += " the run stopped early";
  // The inputs must survive the refusal, or the source could not be connected; the outputs must be
  // gone, so no sink is attached.
  if (block.GetNoOfOutputs() != 0 || block.GetNoOfInputs() != 256) why += " wrong refused layout";
  return why;
}

// Each entry holds a test name, the source of the error line, its message and the body to run.
// Blocks are built inside the bodies, so filling this table at program start allocates none of
// them. The constellation messages count two values per point: 2^30 points of 30-bit PSK give
// 2147483648, and 2^28 points of QAM give 536870912.
const std::vector<RefusalCase> kCases = {
    {"SymbolMapper_PSK_30_bits", "getConstellation", ConstellationMessage("2147483648"),
     [](Sgl::Clock_ptr m) { return MapperZeros(m, ModulationType::PSK, 30); }},
    {"SymbolMapper_PSK_31_bits", "getConstellation", ConstellationMessage("4294967296"),
     [](Sgl::Clock_ptr m) { return MapperZeros(m, ModulationType::PSK, 31); }},
    {"SymbolMapper_QAM_28_bits", "getConstellation", ConstellationMessage("536870912"),
     [](Sgl::Clock_ptr m) { return MapperZeros(m, ModulationType::QAM, 28); }},
    {"SymbolMapper_lines_minus_1", "Sgl::u::SymbolMapper::SymbolMapper",
     LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // This is -1 passed as unsigned. The block falls back to one input line, yet three cycles
       // must give six zeros, two per cycle, unlike the one real line of a refused constellation.
       Sgl::u::SymbolMapper block(ModulationType::PSK, 0xFFFFFFFFu);
       return EmitsZeros(m, block, 1, 3, 6);
     }},
    {"SymbolDemapper_PSK_30_bits", "getConstellation", ConstellationMessage("2147483648"),
     [](Sgl::Clock_ptr m) {
       // The 30 output lines remain although the table was refused, so two real samples give 60
       // zeros.
       Sgl::u::SymbolDemapper block(ModulationType::PSK, 30);
       return EmitsZeros(m, block, 1, 2, 60);
     }},
    {"FFT_complex_K_2_pow_31", "Sgl::u::FFT::FFT", LinesMessage("4294967296", "2"),
     [](Sgl::Clock_ptr m) {
       // Two lines per complex point make 2^32, which would wrap to 0 in 32 bits; the message
       // proves that the full product was seen.
       Sgl::u::FFT block(0x80000000u, true);
       return EmitsZeros(m, block, 2, 3, 6, "in1", "out1");
     }},
    {"FFT_real_K_minus_1", "Sgl::u::FFT::FFT", LinesMessage("8589934590", "2"),
     [](Sgl::Clock_ptr m) {
       // Real input takes one line per point but the output still takes two, hence 2 * (2^32 - 1)
       // = 8589934590 in the message and six zeros from three cycles.
       Sgl::u::FFT block(0xFFFFFFFFu, false);
       return EmitsZeros(m, block, 1, 3, 6, "in1", "out1");
     }},
    {"Serial2Parallel_2_pow_28_lines", "Sgl::u::Serial2Parallel", LinesMessage("268435456", "256"),
     KeepsOneSample<Sgl::u::Serial2Parallel>},
    {"Parallel2Serial_2_pow_28_lines", "Sgl::u::Parallel2Serial", LinesMessage("268435456", "256"),
     KeepsOneSample<Sgl::u::Parallel2Serial>},
    {"DynamicCompressor_buffer_INT_MAX", "Sgl::u::DynamicCompressor::DynamicCompressor",
     "power and sample buffers (=3221225470 values) must be at most 268435456 - BufferSize_in "
     "taken as 1",
     [](Sgl::Clock_ptr m) {
       // The reported 3221225470 equals INT_MAX + INT_MAX / 2, which does not fit an int. Since
       // the size is then taken as 1, the output is compared with a block built with size 1, on a
       // master clock of its own.
       Sgl::u::DynamicCompressor block(INT_MAX, 0.5f, 0.0f, false);
       Sgl::u::DynamicCompressor one(1, 0.5f, 0.0f, false);
       return SameAsReference(m, block, Sgl::Clock::CreateMasterClock(), one, 1);
     }},
    {"TimingErrorDetector_N_INT_MAX", "Sgl::u::TimingErrorDetector::TimingErrorDetector",
     "N + 1 symbols (=4294967296 values) must be at most 268435456 - the detector emits 0.0",
     [](Sgl::Clock_ptr m) {
       // N + 1 is already too large for an int here; the expected count is 2 * 2^31 = 4294967296.
       Sgl::u::TimingErrorDetector block(INT_MAX, true);
       return EmitsZeros(m, block, 2, 3, 6);
     }},
    {"SNR_segment_INT_MAX", "Sgl::u::BPSK_SNR_estimator::BPSK_SNR_estimator",
     "segment (=2147483647 values) must be at most 268435456 - the estimator emits 0.0",
     [](Sgl::Clock_ptr m) {
       // Two lines go in but the port "snr" gives one value per cycle, so three cycles owe three
       // zeros.
       Sgl::u::BPSK_SNR_estimator block(INT_MAX);
       return EmitsZeros(m, block, 2, 3, 3, "in", "snr");
     }},
    {"Gardner_channels_2_pow_31", "Sgl::u::GardnerSampling::Init", LinesMessage("4294967296", "2"),
     [](Sgl::Clock_ptr m) {
       // 2^31 channels of two lines make 2^32 lines. The refusal leaves two, so the block must act
       // like the one-channel block beside it.
       Sgl::u::GardnerSampling block(4.0f, 0.01f, 0.1f, 0x80000000u);
       Sgl::u::GardnerSampling one(4.0f, 0.01f, 0.1f, 1);
       return SameAsReference(m, block, Sgl::Clock::CreateMasterClock(), one, 2);
     }},
};

class CommBounds : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CommBounds, RefusedWithErrorLineAndTheDiagramRuns) { EXPECT_REFUSAL(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, CommBounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           // The entry's name becomes part of the test name, so it must be unique
                           // and use only letters, digits and underscores.
                           return info.param.name;
                         });

}  // namespace
