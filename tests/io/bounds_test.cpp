// Counts that would size a table without bound: the plain coefficient reader asked for far more
// numbers than its file holds, buffers and file blocks given a negative count as unsigned. Each
// is refused with its error line and keeps working (the reader returns what the file holds);
// every case runs in a child under a 2 GB address-space limit, where the unbounded allocation
// fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "Sgl_lib.h"
#include "bounded_child.h"
#include "io_test_util.h"

namespace {

using sgltest::Bytes;
using sgltest::LinesMessage;
using sgltest::PlayThrough;
using sgltest::RefusalCase;
using sgltest::SameValues;
using Floats = std::vector<Sgl::Float>;
using Sgl::e::BufferType;
using Sgl::e::FileType;
using Sgl::e::SampleType;

// The source name expected in the reader's error lines, both in the table and in the memory test
// at the end.
const char* const kReader = "Sgl::f::ReadCoefficientsFromFile";

// A file name of the running case alone: ctest runs the cases side by side in one directory.
std::string CaseFile(const std::string& suffix) {
  // For a table case this is the test name, a slash and the case name.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // A slash would be taken as a directory in the path.
  for (char& c : name)
    if (c == '/') c = '_';
  return "bounds_" + name + suffix;
}

// Four floats, 16 bytes.
std::string FourFloats() {
  Bytes bytes;
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) sgltest::PutFloat(bytes, v);
  sgltest::WriteFile(CaseFile(".bin"), bytes);
  return CaseFile(".bin");
}

// Three 16-bit samples: 0.5, -0.5, 0.
std::string ThreeShorts() {
  // Full scale is 32768, so 16384 reads back as 0.5.
  sgltest::WriteFile(CaseFile(".raw"), sgltest::Shorts({16384, -16384, 0}));
  return CaseFile(".raw");
}

// Builds the expected text. Both held and limit count entries of the vector type: the 16-byte file
// holds 4 floats or 2 complex values, and the limit of 268435456 floats is 134217728 complex
// values.
std::string ReaderMessage(const char* N, const char* held, const char* limit) {
  return std::string("N (=") + N + ") is more than the file holds (" + held +
         " from the offset) and more than " + limit + " - Buffer gets what the file holds";
}

// Returns an empty string on success, otherwise what went wrong, like the case bodies that call
// it. The reader's return value counts floats even for a complex vector, so 4 is right for both
// vector types, while the buffer size is 4 or 2.
template <typename Vector>
std::string ReadsWhatTheFileHolds(unsigned long N, const Vector& want) {
  Vector buffer;
  const uint64_t count =
      Sgl::f::ReadCoefficientsFromFile(buffer, N, FourFloats(), "", SampleType::ST_float, 0);
  std::string why = count == 4 ? "" : " read " + std::to_string(count) + " numbers";
  // The size is compared first, so that memcmp stays inside buffer. Comparing bytes serves float
  // and complex entries alike.
  const bool same = buffer.size() == want.size() &&
                    std::memcmp(buffer.data(), want.data(), sizeof(want[0]) * want.size()) == 0;
  if (!same) why += " Buffer holds " + std::to_string(buffer.size()) + " entries";
  return why;
}

// A sink whose run must simply go on: the feeder emits `cycles` frames of `lines` lines.
template <typename BlockType>
std::string TakesFrames(Sgl::Clock_ptr master, BlockType& block, unsigned lines) {
  // Three frames of 0.5 for the three clock cycles run below; with 4 lines that is 12 values.
  sgltest::PlaybackSource source(master, lines, Floats(3 * lines, 0.5f));
  std::string why;
  if (!(source.Output("out") >> block.Input("in"))) why += " cannot feed in";
  // A nonzero result means that the run did not complete its three cycles.
  if (Sgl::Clock::Execute(master, 3) != 0) why += " the run stopped early";
  return why;
}

// Each entry gives the case name, the source and text of the expected error line, and a body that
// gets a master clock and returns an empty string when the block still works after the refusal.
const std::vector<RefusalCase> kCases = {
    {"Reader_N_2_pow_31", kReader, ReaderMessage("2147483648", "4", "268435456"),
     [](Sgl::Clock_ptr) {
       // 2147483648 is eight times the limit of 268435456, while the file holds four numbers.
       return ReadsWhatTheFileHolds(1ul << 31, Floats{1, 2, 3, 4});
     }},
    {"Reader_N_minus_1", kReader, ReaderMessage("18446744073709551615", "4", "268435456"),
     [](Sgl::Clock_ptr) {
       return ReadsWhatTheFileHolds(ULONG_MAX, Floats{1, 2, 3, 4});
     }},
    {"Reader_complex_N_2_pow_62", kReader, ReaderMessage("4611686018427387904", "2", "134217728"),
     [](Sgl::Clock_ptr) {
       // 2^62 complex values of 8 bytes are 2^65 bytes, which wraps to 0 in 64 bits; a check made
       // on the byte count after multiplying would let this through.
       return ReadsWhatTheFileHolds(1ul << 62, Sgl::Complex_vector{{1, 2}, {3, 4}});
     }},
    {"InputBuffer_size_INT_MAX", "Sgl::u::InputBuffer",
     "buffer (=4294967294 values) must be at most 268435456 - the block sends 0.0",
     [](Sgl::Clock_ptr m) {
       // 2147483647 frames of 2 lines are the 4294967294 values of the message, more than a signed
       // 32-bit product can hold. The block must still connect and send zeros: 3 cycles of 2 lines
       // give the 6 expected.
       Sgl::u::InputBuffer block(m, INT_MAX, 2, BufferType::standard, -1, nullptr, 0);
       sgltest::RecordingSink sink(2);
       std::string why = block.Output("out") >> sink.Input("in") ? "" : " cannot take out";
       Sgl::Clock::Execute(m, 3);
       return why + SameValues(sink.All(), Floats(6, 0.0f));
     }},
    {"OutputBuffer_size_INT_MAX", "Sgl::u::OutputBuffer",
     "buffer (=8589934588 values) must be at most 268435456 - arriving frames are dropped",
     [](Sgl::Clock_ptr m) {
       // 2147483647 frames of 4 lines make 8589934588 values, which no longer fits in 32 bits. The
       // block keeps its 4 inputs and the run goes on.
       Sgl::u::OutputBuffer block(INT_MAX, 4, BufferType::standard, m, -1, nullptr, 0);
       return TakesFrames(m, block, 4);
     }},
    {"OutputBuffer_inputs_minus_1", "Sgl::u::OutputBuffer", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // The size is fine here and the line count is refused: -1 as unsigned is 4294967295. The
       // block falls back to 1 input, so it is fed one line.
       Sgl::u::OutputBuffer block(4, 0xFFFFFFFFu, BufferType::standard, m, -1, nullptr, 0);
       return TakesFrames(m, block, 1);
     }},
    {"OutputBuffer_outputs_minus_1", "Sgl::u::OutputBuffer", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // The form with an output count, here with a null callback. The input count is valid, so
       // the refusal concerns the outputs, which fall back to 1.
       Sgl::u::OutputBuffer block(4, 1, BufferType::standard, m, -1, 0xFFFFFFFFu, nullptr, 0);
       std::string why = TakesFrames(m, block, 1);
       return why + (block.GetNoOfOutputs() == 1 ? "" : " wrong number of outputs");
     }},
    {"FileInput_channels_minus_1", "Sgl::u::FileInput::FileInput", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       Sgl::u::FileInput block(m, ThreeShorts(), 0xFFFFFFFFu, SampleType::ST_short,
                               FileType::FT_raw);
       return SameValues(sgltest::Play(block, m, 1, 3), {0.5f, -0.5f, 0.0f});
     }},
    {"FileInput_channels_40000", "Sgl::u::FileInput::FileInput",
     "file buffer (=327680000 values) must be at most 268435456 - built with 1 line",
     [](Sgl::Clock_ptr m) {
       // 40000 channels times the file buffer size of 8192 give 327680000 values, above the limit
       // of 268435456. Built with 1 line, the block plays the three samples as mono.
       Sgl::u::FileInput block(m, ThreeShorts(), 40000, SampleType::ST_short, FileType::FT_raw);
       return SameValues(sgltest::Play(block, m, 1, 3), {0.5f, -0.5f, 0.0f});
     }},
    {"WaveInput_outputs_minus_1", "Sgl::u::WaveInput::WaveInput", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       // The file is not created by the test, so the one remaining line is expected to send zeros.
       Sgl::u::WaveInput block(m, "bounds_missing.wav", "", 0xFFFFFFFFu);
       return SameValues(sgltest::Play(block, m, 1, 3), Floats(3, 0.0f));
     }},
    {"FileOutput_channels_minus_1", "Sgl::u::FileOutput", LinesMessage("4294967295", "1"),
     [](Sgl::Clock_ptr m) {
       std::string why;
       {
         // The inner scope destroys the block before the file is read back, so that the output is
         // complete. Three frames on 1 line are 3 shorts, 6 bytes.
         Sgl::u::FileOutput block(CaseFile(".out"), SampleType::ST_short, 0xFFFFFFFFu,
                                  FileType::FT_raw, 8000);
         why = TakesFrames(m, block, 1);
       }
       const size_t bytes = sgltest::ReadFile(CaseFile(".out")).size();
       return why + (bytes == 6 ? "" : " wrote " + std::to_string(bytes) + " bytes");
     }},
    {"FileOutput_channels_65536", "Sgl::u::FileOutput",
     "file buffer (=536870912 values) must be at most 268435456 - built with 1 line",
     [](Sgl::Clock_ptr m) {
       std::string why;
       {
         // 65536 channels times 8192 are 536870912 values, twice the limit. Three floats on the
         // one remaining line take 12 bytes, again counted after the block is gone.
         Sgl::u::FileOutput block(CaseFile(".out"), SampleType::ST_float, 65536, FileType::FT_raw,
                                  8000);
         why = TakesFrames(m, block, 1);
       }
       const size_t bytes = sgltest::ReadFile(CaseFile(".out")).size();
       return why + (bytes == 12 ? "" : " wrote " + std::to_string(bytes) + " bytes");
     }},
    {"Vacuum_complex_inputs_2_pow_31", "Sgl::u::Vacuum::Vacuum", LinesMessage("4294967296", "2"),
     [](Sgl::Clock_ptr m) {
       // Complex inputs take two lines each: 2 * 2147483648 is 4294967296, which wraps to 0 in 32
       // bits. The fallback is one complex input, hence 2 lines.
       Sgl::u::Vacuum block(true, 0x80000000u);
       return TakesFrames(m, block, 2);
     }},
};

class IoBounds : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(IoBounds, RefusedWithErrorLineAndKeepsWorking) { EXPECT_REFUSAL(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, IoBounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           // The case name becomes part of the test name, so it must be unique and
                           // made of letters, digits and underscores.
                           return info.param.name;
                         });

// A file larger than the address space may hold: asking for all of it is refused with an error
// line instead of an allocation failure thrown out of the library.
TEST(IoBoundsMemory, ReaderReportsABufferTheMachineCannotGive) {
#ifdef SGL_TEST_UNDER_ASAN
  // AddressSanitizer reserves far more address space than the limit allows.
  GTEST_SKIP() << "needs the address-space limit";
#endif
  // As in the table, the body reports by its returned text, and an empty string is a pass.
  EXPECT_BOUNDED([] {
    sgltest::LogCapture log;
    const std::string name = CaseFile(".big");
    FILE* file = std::fopen(name.c_str(), "wb");
    // Sparse: 3 GiB of zeros that take no room on disk.
    const bool made = file != nullptr && ftruncate(fileno(file), off_t{3} << 30) == 0;
    if (file != nullptr) std::fclose(file);
    // One entry to begin with: a size of 1 afterwards shows that the failed read did not resize
    // the buffer.
    Floats buffer{9};
    // 3 << 30 is 3221225472 bytes, the number in the expected message and more than the 2 GB
    // limit. Without the file, count becomes 1, so the check below fails instead of passing on a
    // read that was not made.
    const uint64_t count = made ? Sgl::f::ReadCoefficientsFromFile(buffer, ULONG_MAX, name, "",
                                                                   SampleType::ST_float, 0)
                                : 1;
    // Removed before the checks, so a failing case does not leave the file behind.
    std::remove(name.c_str());
    std::string why = made ? "" : " no sparse file";
    if (count != 0 || buffer.size() != 1) why += " read " + std::to_string(count) + " numbers";
    if (!log.HasError(kReader, "3221225472 bytes cannot be allocated - nothing is read"))
      why += " no error line; log:\n" + log.Dump();
    return why;
  });
}

}  // namespace
