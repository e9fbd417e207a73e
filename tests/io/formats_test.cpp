// .wav header records written and read, extension mapping, id comparison.
#include "io/encodings.h"
#include "io_test_util.h"

namespace {

using sgltest::Bytes;
using sgltest::IoTest;
using sgltest::WavSpec;

// Checks .wav header records by writing them to temporary files and comparing raw bytes, then
// checks the reading side, the id comparison, the mapping from extension to file type and the byte
// order of the FLT header. A written file goes through PrepareHeader, WriteHeader, the data and
// UpdateHeader in that order, because the sizes are known only once the data is there.
// Name(".wav") must give the same path throughout a test, since files are reopened through it. The
// tests that read start from bytes built out of a WavSpec and call WAVEinfo before FindDATA.
class WavHeader : public IoTest {};

// Writes a header with the record's writer, then `data`, then brings the header up to date.
Bytes WriteWav(const std::string& path, uint32_t rate, uint16_t channels, uint16_t bits,
               const Bytes& data, Sgl::T_WAVEchunk& header) {
  // The update goes back to a header already written, so the stream has to stay seekable; "w+b"
  // also empties an older file.
  FILE* f = std::fopen(path.c_str(), "w+b");
  EXPECT_NE(f, nullptr);
  header.PrepareHeader(rate, channels, bits);
  EXPECT_TRUE(header.WriteHeader(f));
  std::fwrite(data.data(), 1, data.size(), f);
  EXPECT_TRUE(header.UpdateHeader(f));
  // Closing flushes the buffered bytes, which must happen before the file is read back by path.
  std::fclose(f);
  return sgltest::ReadFile(path);
}

// The RIFF size is 36 plus the data plus a pad byte if the data is odd, while the data size leaves
// the pad out. Five bytes give 36 + 5 + 1 = 42 and a file of 44 + 5 + 1 = 50; twelve give 48 and
// 56.
TEST_F(WavHeader, SizesAfterUpdate) {
  struct Case {
    uint16_t channels, bits;
    size_t data_bytes;
    uint32_t riff_size, data_size;
    size_t file_length;
  };
  for (const Case& c : {Case{2, 16, 12, 48, 12, 56}, Case{1, 8, 5, 42, 5, 50}}) {
    Sgl::T_WAVEchunk header;
    const Bytes file =
        WriteWav(Name(".wav"), 44100, c.channels, c.bits, Bytes(c.data_bytes, 0x11), header);
    ASSERT_EQ(file.size(), c.file_length);
    EXPECT_EQ(Sgl::codec::LoadU32(file.data() + 4), c.riff_size);
    EXPECT_EQ(Sgl::codec::LoadU32(file.data() + 40), c.data_size);
    // Offset 32 holds the bytes per sample frame, 2 * 16 / 8 = 4 in the first case, and offset 28
    // that number times the rate, 176400.
    EXPECT_EQ(Sgl::codec::LoadU16(file.data() + 32), c.channels * c.bits / 8);
    EXPECT_EQ(Sgl::codec::LoadU32(file.data() + 28), 44100u * c.channels * c.bits / 8);
    if (c.data_bytes % 2) {
      EXPECT_EQ(file.back(), 0);
    }
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'R', 'I', 'F', 'F'}));
    EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 16), (Bytes{'f', 'm', 't', ' '}));
    EXPECT_EQ(Bytes(file.begin() + 36, file.begin() + 40), (Bytes{'d', 'a', 't', 'a'}));
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// UpdateHeader must leave the stream at the end of the data, before the pad. The second byte then
// lands at offset 45 in place of the pad, giving 44 + 2 = 46 bytes and a RIFF size of 36 + 2 = 38.
TEST_F(WavHeader, DataAfterAnUpdateOverwritesThePad) {
  Sgl::T_WAVEchunk header;
  FILE* f = std::fopen(Name(".wav").c_str(), "w+b");
  header.PrepareHeader(8000, 1, 8);
  header.WriteHeader(f);
  std::fputc(1, f);
  header.UpdateHeader(f);
  std::fputc(2, f);
  header.UpdateHeader(f);
  std::fclose(f);
  const Bytes file = sgltest::ReadFile(Name(".wav"));
  ASSERT_EQ(file.size(), 46u);
  EXPECT_EQ(file[44], 1);
  EXPECT_EQ(file[45], 2);
  EXPECT_EQ(Sgl::codec::LoadU32(file.data() + 40), 2u);
  EXPECT_EQ(Sgl::codec::LoadU32(file.data() + 4), 38u);
}

// Each update counts the data alone: the pad of an earlier update is no data, the bytes written
// over it are.
TEST_F(WavHeader, RepeatedUpdatesCountTheDataOnly) {
  struct Case {
    const char* name;
    std::vector<int> steps;  // n > 0: write n bytes; 0: update
    uint32_t data_size, riff_size;
    size_t file_length;
  };
  const Case cases[] = {
      {"odd data, two updates", {5, 0, 0}, 5, 42, 50},
      {"odd data, three updates", {5, 0, 0, 0}, 5, 42, 50},
      {"a byte over the pad after two updates", {5, 0, 0, 1, 0, 0}, 6, 42, 50},
      {"even data, two updates", {4, 0, 0}, 4, 40, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sgl::T_WAVEchunk header;
    FILE* f = std::fopen(Name(".wav").c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    header.PrepareHeader(8000, 1, 8);
    ASSERT_TRUE(header.WriteHeader(f));
    for (int step : c.steps) {
      if (step == 0)
        EXPECT_TRUE(header.UpdateHeader(f));
      else
        std::fwrite(Bytes(static_cast<size_t>(step), 0x11).data(), 1, step, f);
    }
    std::fclose(f);
    // The record's own fields must agree with the file, so callers can use them after an update.
    // In the third case the sixth byte replaces the pad: the data size grows from 5 to 6, but the
    // RIFF size stays 42 and the length 50.
    EXPECT_EQ(header.DataSize, c.data_size);
    EXPECT_EQ(header.size, c.riff_size);
    const Bytes file = sgltest::ReadFile(Name(".wav"));
    ASSERT_EQ(file.size(), c.file_length);
    EXPECT_EQ(Sgl::codec::LoadU32(file.data() + 40), c.data_size);
    EXPECT_EQ(Sgl::codec::LoadU32(file.data() + 4), c.riff_size);
  }
}

TEST_F(WavHeader, WidthNotAMultipleOf8IsReportedButPrepared) {
  Sgl::T_WAVEchunk header;
  header.PrepareHeader(8000, 2, 4);
  EXPECT_TRUE(
      log_.HasError("T_WAVEchunk::PrepareHeader", "wBitsPerSample_in in not a multiple of 8"));
  // The expected 0 fits a width divided by 8 before multiplying, as 4 / 8 is 0 in integers; 2 * 4
  // / 8 would give 1.
  EXPECT_EQ(header.nBlockAlign, 0);
  EXPECT_EQ(header.HeaderSize, 44);
}

TEST_F(WavHeader, UnpreparedRecordOrNullStreamWritesNothing) {
  Sgl::T_WAVEchunk header;
  // A HeaderSize of -1 marks a record not yet prepared, and both writing calls refuse it without
  // touching the stream.
  EXPECT_EQ(header.HeaderSize, -1);
  EXPECT_EQ(header.wFormatTag, 1);
  FILE* f = std::fopen(Name(".wav").c_str(), "w+b");
  EXPECT_FALSE(header.WriteHeader(f));
  EXPECT_FALSE(header.UpdateHeader(f));
  std::fclose(f);
  EXPECT_TRUE(sgltest::ReadFile(Name(".wav")).empty());
  // Preparing first leaves the null stream as the only reason for the two failures below.
  header.PrepareHeader(8000, 1, 16);
  EXPECT_FALSE(header.WriteHeader(nullptr));
  EXPECT_FALSE(header.UpdateHeader(nullptr));
}

// The reader walks a longer format chunk and odd-sized chunks to the data.
TEST_F(WavHeader, ReaderSkipsExtraFormatBytesAndOtherChunks) {
  WavSpec spec;
  spec.fmt_size = 18;
  spec.extra_fmt = {0xAA, 0xBB};
  // A LIST chunk with a size of 7, its seven bytes and a pad; a reader that skipped just 7 would
  // look for the next id one byte early.
  spec.chunks = {'L', 'I', 'S', 'T', 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0};
  // The mixed-case ids here and below show that chunk names match regardless of case.
  spec.data_id = "DaTa";
  spec.riff = "riff";
  spec.data = sgltest::Shorts({100, -100});
  const Bytes file = sgltest::WavBytes(spec);
  sgltest::WriteFile(Name(".wav"), file);
  FILE* f = std::fopen(Name(".wav").c_str(), "rb");
  Sgl::T_WAVEchunk header;
  ASSERT_TRUE(header.WAVEinfo(f));
  ASSERT_TRUE(header.FindDATA(f));
  // FindDATA stops on the first data byte, four before the end, as the two shorts take four bytes.
  EXPECT_EQ(std::ftell(f), static_cast<long>(file.size() - 4));
  EXPECT_EQ(header.DataSize, 4u);
  EXPECT_EQ(header.nChannels, 1);
  // Counts only bytes really read: 36 up to the end of the basic format fields, then 8 for each of
  // the LIST and data chunk headers. The two extra format bytes and the LIST body are skipped and
  // not counted.
  EXPECT_EQ(header.BytesRead, 36u + 8 + 8);
  std::fclose(f);
}

TEST_F(WavHeader, FmtAsFirstIdIsAccepted) {
  WavSpec spec;
  spec.riff = "FMT ";
  sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
  FILE* f = std::fopen(Name(".wav").c_str(), "rb");
  Sgl::T_WAVEchunk header;
  EXPECT_TRUE(header.WAVEinfo(f));
  std::fclose(f);
}

TEST(Formats, CaseInsensitiveIdComparison) {
  Sgl::T_WAVEchunk header;
  EXPECT_EQ(header.strncmpi("data", "DATA", 4), 0);
  EXPECT_EQ(header.strncmpi("dAtX", "DATA", 4), 1);
  // Comparison ends at a shared terminator, so the differing x and y after it don't matter; in the
  // next line the limit of 3 hides the last letter.
  EXPECT_EQ(header.strncmpi("ab\0x", "AB\0y", 4), 0);
  EXPECT_EQ(header.strncmpi("abcd", "ABCE", 3), 0);
}

TEST(Formats, ExtensionMapping) {
  using Sgl::e::FileType;
  // Only the text after the last dot of the file name counts, in any case, and it must match
  // whole. A dot in a directory name is no extension, and whatever isn't recognised falls back to
  // FT_raw.
  const std::pair<const char*, FileType> cases[] = {
      {"a.flt", FileType::FT_flt},     {"a.Wav", FileType::FT_wav},
      {"x/b.TaPe", FileType::FT_tape}, {"noext", FileType::FT_raw},
      {"ends.", FileType::FT_raw},     {"dir.flt/file", FileType::FT_raw},
      {"a.wav.raw", FileType::FT_raw}, {"a.FLTX", FileType::FT_raw},
      {"", FileType::FT_raw},
  };
  for (const auto& c : cases) EXPECT_EQ(Sgl::f::FileExtToFileType(c.first), c.second) << c.first;
}

TEST(Formats, FltHeaderAccessorsAreLittleEndian) {
  Sgl::T_FLT_header header = {};
  header.version(0);
  header.sample_type(0x0102);
  header.no_of_channels(3);
  header.sampling_rate(48000);
  // Low bytes come first: 0x0102 is stored as 02 01, and 48000, which is 0xBB80, as 80 BB 00 00.
  EXPECT_EQ(Bytes(header.data, header.data + 8), (Bytes{0, 0x02, 0x01, 3, 0x80, 0xBB, 0, 0}));
  EXPECT_EQ(header.sample_type(), 0x0102);
  EXPECT_EQ(header.sampling_rate(), 48000u);
}

}  // namespace
