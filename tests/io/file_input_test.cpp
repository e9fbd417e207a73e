// The file source: raw, .flt, .wav and .tape files, end of data, errors, malformed files.
#include "io/encodings.h"
#include "io_test_util.h"

namespace {

using Sgl::e::FileType;
using Sgl::e::SampleType;
using sgltest::Bytes;
using sgltest::IoTest;
using sgltest::WavSpec;

// Frames in one segment, the unit in which the source reads its file. The counts below fix it at
// 8192, as a full segment of one-channel shorts counts 16384 bytes.
const uint64_t kSeg = Sgl::File_buffer_size;

class FileInputTest : public IoTest {
 protected:
  // Plays `segments` whole segments and records GetBytesRead after each.
  std::vector<uint64_t> BytesPerSegment(Sgl::u::FileInput& source, Sgl::Clock_ptr master,
                                        int segments, sgltest::RecordingSink& sink) {
    std::vector<uint64_t> bytes;
    // The sink belongs to the caller, so the recorded frames can still be read after this helper
    // returns. The link must be made before the clock runs.
    EXPECT_TRUE(source.Output("out") >> sink.Input("in"));
    for (int s = 0; s < segments; ++s) {
      // One whole segment per pass matches one read of the file, so the count taken next belongs
      // to that read alone.
      Sgl::Clock::Execute(master, kSeg);
      // GetBytesRead gives the size of the latest read, not a running total, which is why the
      // counts are collected pass by pass.
      bytes.push_back(source.Convert2File()->GetBytesRead());
    }
    return bytes;
  }
};

// The 10000 shorts make 20000 bytes. The first segment takes 16384 of them, the second the
// remaining 3616, and the third finds no data and counts 0.
TEST_F(FileInputTest, RawShortFileEndsWithZeros) {
  std::vector<int16_t> values(10000);
  // The cast keeps the low 16 bits. Index 0 gives -30000, while index 9999 gives 39993, which
  // wraps to -25543, so the ramp holds both signs.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i * 7 - 30000);
  sgltest::WriteFile(Name(".raw"), sgltest::Shorts(values));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".raw"), 1, SampleType::ST_short, FileType::FT_raw);
  // Construction opens the file without counting data, so the counter stays 0 until the first
  // segment is read.
  EXPECT_EQ(source.GetBytesRead(), 0u);
  sgltest::RecordingSink sink(1);
  EXPECT_EQ(BytesPerSegment(source, master, 3, sink), (std::vector<uint64_t>{16384, 3616, 0}));
  const std::vector<Sgl::Float> got = sink.All();
  ASSERT_EQ(got.size(), 3 * kSeg);
  // Exact comparison works because dividing a 16-bit integer by 32768 loses nothing in single
  // precision. From index 10000 on, the padding of the second segment and the empty third one must
  // read 0.0.
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], i < values.size() ? values[i] / 32768.0f : 0.0f) << i;
  // A raw file has no header to name a rate, so the source answers 0.
  EXPECT_EQ(source.GetSamplingRate(), 0u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// Every readable encoding through a raw file of two channels, and the value emitted after the end.
TEST_F(FileInputTest, RawFileOfEveryEncoding) {
  struct Case {
    SampleType type;
    // Largest error allowed for one value. A 0 demands equality, which the two float encodings and
    // the bit types can meet.
    double step;
    // What a zero byte decodes to in this encoding, since the source fills the rest of a segment
    // with zero bytes.
    Sgl::Float after_end;
  };
  const std::vector<Sgl::Float> values = sgltest::Noise(2 * 300, 11);
  // A zero byte is silence only for the signed and float encodings. As uchar it gives (0 - 128) /
  // 128 = -1.0, as a clear bit -1.0, and as text it differs from the character '0' and so reads as
  // 1.0.
  for (const Case& c :
       {Case{SampleType::ST_float, 0, 0.0f}, Case{SampleType::ST_scaled_float, 0, 0.0f},
        Case{SampleType::ST_short, 1.0 / 32768, 0.0f}, Case{SampleType::ST_uchar, 1.0 / 128, -1.0f},
        Case{SampleType::ST_bit, 0, -1.0f}, Case{SampleType::ST_bit_reversed, 0, -1.0f},
        Case{SampleType::ST_bit_text, 0, 1.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Bits are packed, so the size must come from the codec: 600 values need 75 bytes as ST_bit
    // but 600 as ST_bit_text.
    Bytes raw(Sgl::codec::BytesFor(c.type, values.size()));
    Sgl::codec::EncodeSamples(c.type, true, values.data(), values.size(), 1, raw.data());
    sgltest::WriteFile(Name(".raw"), raw);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::FileInput source(master, Name(".raw"), 2, c.type, FileType::FT_raw);
    // The file holds 300 frames and 400 are played, so the last 100 frames, 200 values, show what
    // follows the data.
    const std::vector<Sgl::Float> got = sgltest::Play(source, master, 2, 400);
    ASSERT_EQ(got.size(), 800u);
    // Bit encodings keep only whether a value is above zero, so these cases are compared with 1.0
    // or -1.0 instead of the noise itself.
    const bool bits = c.type == SampleType::ST_bit || c.type == SampleType::ST_bit_reversed ||
                      c.type == SampleType::ST_bit_text;
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_NEAR(got[i], bits ? (values[i] > 0 ? 1.0 : -1.0) : values[i], c.step) << i;
    for (size_t i = values.size(); i < got.size(); ++i) ASSERT_EQ(got[i], c.after_end) << i;
    // Each pass creates its own master clock, so the clocks are released before the next case
    // starts.
    Sgl::Clock::FreeClocks();
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The reader returns the stored 32-bit integers as they are. Writing 0.5 with scaling stores 0.5 *
// 2^31 = 1073741824, and that number comes back, not 0.5.
TEST_F(FileInputTest, IntegerEncodingIsNotScaledOnReading) {
  Bytes raw(4);
  Sgl::Float half = 0.5f;
  Sgl::codec::EncodeSamples(SampleType::ST_int, true, &half, 1, 1, raw.data());
  Sgl::Float odd = 5.7f;
  Bytes more(4);
  // With the scaling flag off, 5.7 is cut to the integer 5. The third frame played lies past the
  // two stored values and reads 0.0.
  Sgl::codec::EncodeSamples(SampleType::ST_int, false, &odd, 1, 1, more.data());
  sgltest::WriteFile(Name(".raw"), sgltest::Concat(raw, more));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".raw"), 1, SampleType::ST_int, FileType::FT_raw);
  EXPECT_EQ(sgltest::Play(source, master, 1, 3),
            (std::vector<Sgl::Float>{1073741824.0f, 5.0f, 0.0f}));
}

TEST_F(FileInputTest, FltFileTakesChannelsAndRateFromTheHeader) {
  // The header's type code (2: short) is ignored: the client's encoding decodes.
  Bytes file = sgltest::FltHeader(0, 2, 2, 22050);
  for (float v : {0.25f, -0.5f, 1.0f, 2.0f}) sgltest::PutFloat(file, v);
  sgltest::WriteFile(Name(".flt"), file);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // A channel count of 0 asks the source to take the count from the header, which gives two
  // outputs here.
  Sgl::u::FileInput source(master, Name(".flt"), 0, SampleType::ST_float, FileType::FT_flt);
  EXPECT_EQ(source.GetNoOfOutputs(), 2u);
  EXPECT_EQ(source.GetSamplingRate(), 22050u);
  ASSERT_NE(source.GetHeader<Sgl::T_FLT_header>(0), nullptr);
  EXPECT_EQ(source.GetHeader<Sgl::T_FLT_header>(0)->no_of_channels(), 2);
  // The index must name a header that exists and the type must match the container. Otherwise
  // GetHeader answers null, here for a second .flt header and for a .wav header.
  EXPECT_EQ(source.GetHeader<Sgl::T_FLT_header>(1), nullptr);
  EXPECT_EQ(source.GetHeader<Sgl::T_WAVEchunk>(0), nullptr);
  EXPECT_EQ(sgltest::Play(source, master, 2, 3),
            (std::vector<Sgl::Float>{0.25f, -0.5f, 1.0f, 2.0f, 0.0f, 0.0f}));
  // Only data counts: four floats of 4 bytes make 16, and the header is left out.
  EXPECT_EQ(source.GetBytesRead(), 16u);
}

TEST_F(FileInputTest, WavFilePortsRateAndDataToTheEndOfTheFile) {
  WavSpec spec;
  spec.channels = 2;
  spec.rate = 44100;
  // These two shorts form a single stereo frame, 4 bytes in all.
  spec.data = sgltest::Shorts({16384, -16384});
  spec.trailer = {'J', 'U', 'N', 'K', 0, 0, 0, 0};  // decoded too: this source reads to the end
  sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The ST_float passed here does not decide the decoding. The header's own sample format does, so
  // 16384 is read as a short and gives 0.5.
  Sgl::u::FileInput source(master, Name(".wav"), 0, SampleType::ST_float, FileType::FT_wav);
  ASSERT_EQ(source.GetNoOfOutputs(), 2u);
  EXPECT_EQ(source.Output("out").Outputs, (std::vector<unsigned>{0, 1}));
  // "out" covers all lines, "out.re" and "out.im" are the first and second, and numbered names
  // count from 1 while the line indices count from 0.
  EXPECT_EQ(source.Output("out.re").Outputs, (std::vector<unsigned>{0}));
  EXPECT_EQ(source.Output("out.im").Outputs, (std::vector<unsigned>{1}));
  EXPECT_EQ(source.Output("out1").Outputs, (std::vector<unsigned>{0}));
  EXPECT_EQ(source.Output("out2").Outputs, (std::vector<unsigned>{1}));
  EXPECT_EQ(source.GetSamplingRate(), 44100u);
  ASSERT_NE(source.GetHeader<Sgl::T_WAVEchunk>(0), nullptr);
  EXPECT_EQ(source.GetHeader<Sgl::T_WAVEchunk>(0)->nSamplesPerSec, 44100u);
  // The three frames are the data and the eight trailer bytes. 'J','U' read low byte first make
  // 0x554A, 'N','K' make 0x4B4E, and the four zero bytes give the last two values.
  const std::vector<Sgl::Float> got = sgltest::Play(source, master, 2, 3);
  EXPECT_EQ(got, (std::vector<Sgl::Float>{0.5f, -0.5f, 0x554A / 32768.0f, 0x4B4E / 32768.0f, 0.0f,
                                          0.0f}));
  // 4 bytes of data plus the 8 of the trailer.
  EXPECT_EQ(source.GetBytesRead(), 12u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The port names depend on the line count. "out.im" needs a second line, while "out.re" is present
// with a single one and with three lines still means the first.
TEST_F(FileInputTest, PortsForOneAndManyLines) {
  sgltest::WriteFile(Name(".raw"), Bytes(24, 0));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput one(master, Name(".raw"), 1, SampleType::ST_short, FileType::FT_raw);
  EXPECT_EQ(one.Output("out").Outputs, (std::vector<unsigned>{0}));
  EXPECT_EQ(one.Output("out.re").Outputs, (std::vector<unsigned>{0}));
  EXPECT_EQ(one.Output("out1").Outputs, (std::vector<unsigned>{0}));
  Sgl::u::FileInput three(master, Name(".raw"), 3, SampleType::ST_short, FileType::FT_raw);
  EXPECT_EQ(three.Output("out").Outputs, (std::vector<unsigned>{0, 1, 2}));
  EXPECT_EQ(three.Output("out.im").Outputs, (std::vector<unsigned>{1}));
  EXPECT_EQ(three.Output("out3").Outputs, (std::vector<unsigned>{2}));
  // Checked before the lookup below, which logs an error on purpose.
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  // The returned port is of no interest here, only the message about the missing name.
  one.Output("out.im");
  EXPECT_TRUE(log_.HasError("Sgl::Component::Output", "has no output named <out.im>"));
}

// The samples start after a header of 1388 bytes, and each frame is a pair of shorts: 8192 and
// -8192 give 0.25 and -0.25.
TEST_F(FileInputTest, TapeFileEmitsTwoChannels) {
  Bytes file = sgltest::Concat(sgltest::TapeHeader(), sgltest::Shorts({8192, -8192, 16384, 0}));
  sgltest::WriteFile(Name(".tape"), file);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".tape"), 2, SampleType::ST_short, FileType::FT_tape);
  ASSERT_NE(source.GetHeader<Sgl::T_TAPE_header>(0), nullptr);
  EXPECT_EQ(source.GetHeader<Sgl::T_TAPE_header>(0)->header_size(), 1388u);
  EXPECT_EQ(source.GetSamplingRate(), 0u);
  sgltest::RecordingSink sink(2);
  // Each output goes to its own sink line, and the sink records frame by frame, so the two
  // channels come out interleaved again.
  EXPECT_TRUE(source.Output("out.re") >> sink.Input("in1"));
  EXPECT_TRUE(source.Output("out.im") >> sink.Input("in2"));
  Sgl::Clock::Execute(master, 2);
  EXPECT_EQ(sink.All(), (std::vector<Sgl::Float>{0.25f, -0.25f, 0.5f, 0.0f}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The length field of the header is compared with the supported one but does not move the start of
// the data. The samples still come from byte 1388, as the played values show.
TEST_F(FileInputTest, TapeHeaderOfAnotherLengthIsReportedButRead) {
  sgltest::WriteFile(Name(".tape"),
                     sgltest::Concat(sgltest::TapeHeader(1000), sgltest::Shorts({8192, 8192})));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".tape"), 2, SampleType::ST_short, FileType::FT_tape);
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput::FileInput", "Unsupported *.tape file version !!!"));
  EXPECT_EQ(sgltest::Play(source, master, 2, 1), (std::vector<Sgl::Float>{0.25f, 0.25f}));
}

TEST_F(FileInputTest, TapeVersionLineSaysTheDataIsRead) {
  sgltest::WriteFile(Name(".tape"),
                     sgltest::Concat(sgltest::TapeHeader(1000), sgltest::Shorts({8192, 8192})));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".tape"), 2, SampleType::ST_short, FileType::FT_tape);
  // Exactly one error means the mismatch is only reported: a refused file would add the block's
  // own line about failing to open.
  EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput::FileInput",
                            "Unsupported *.tape file version !!! (its header gives 1004 bytes, "
                            "not 1388; the data after byte 1388 is read all the same)"))
      << log_.Dump();
}

// The header bytes a short .flt file lacks read as zero: version 0, so the file opens.
TEST_F(FileInputTest, ShortFltHeaderReadsAsZeros) {
  struct Case {
    const char* name;
    Bytes file;
    // Asking for a count also settles the case in which the header's channel byte is missing.
    unsigned channels;  // asked for; 0: from the header
    unsigned lines;
    uint64_t rate;
  };
  // The header is 8 bytes: version, two bytes of type code, channel count and a four-byte rate.
  // Five bytes reach the low byte of the rate, 0x40 = 64. Three bytes leave channels and rate at
  // 0, and an empty file ends up with one line.
  const Case cases[] = {
      {"five bytes", Bytes{0, 0, 0, 1, 0x40}, 0, 1, 64},
      {"three bytes", Bytes{0, 0xFF, 0xFF}, 2, 2, 0},
      {"empty", Bytes{}, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's log runs through all cases, so it is emptied for the error count to concern
    // this case alone.
    log_.clear();
    sgltest::WriteFile(Name(".flt"), c.file);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::FileInput source(master, Name(".flt"), c.channels, SampleType::ST_short,
                             FileType::FT_flt);
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
    EXPECT_EQ(source.GetNoOfOutputs(), c.lines);
    EXPECT_EQ(source.GetSamplingRate(), c.rate);
    const Sgl::T_FLT_header* header = source.GetHeader<Sgl::T_FLT_header>(0);
    ASSERT_NE(header, nullptr);
    Bytes bytes(header->data, header->data + Sgl::FLT_header_LEN);
    Bytes expected = c.file;
    // Zero bytes are appended up to the header length to show that the part the file lacks is
    // zeroed and does not hold leftover memory.
    expected.resize(Sgl::FLT_header_LEN, 0);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(sgltest::Play(source, master, c.lines, 2),
              std::vector<Sgl::Float>(2 * c.lines, 0.0f));
    // The bytes taken by the header are not data, so a file that ends inside it counts 0.
    EXPECT_EQ(source.GetBytesRead(), 0u);
    Sgl::Clock::FreeClocks();
  }
}

// The data ending inside a frame: that frame decodes as the zero bytes after the data would.
TEST_F(FileInputTest, IncompleteLastFrameIsDropped) {
  WavSpec odd_wav;
  // Five bytes: two whole shorts, 16384 and 8192, and one stray byte.
  odd_wav.data = {0x00, 0x40, 0x00, 0x20, 0x7F};
  struct Case {
    const char* name;
    FileType container;
    SampleType type;
    unsigned lines;
    Bytes file;
    // Values of the first frames, interleaved by line, including at least one frame after the last
    // whole one.
    std::vector<Sgl::Float> expected;  // the first frames
  };
  // In the bit cases 0xFF holds eight bits. Two frames of three lines use six, and the two left
  // over cannot fill a third, so that frame reads -1 on all lines although two of its bits are
  // set. In the uchar case 255 is dropped the same way and both lines give -1.0.
  const Case cases[] = {
      {"short, odd byte count",
       FileType::FT_raw,
       SampleType::ST_short,
       1,
       Bytes{0x00, 0x40, 0x00, 0x20, 0x7F},
       {0.5f, 0.25f, 0.0f, 0.0f}},
      {"short stereo, one channel of the last frame",
       FileType::FT_raw,
       SampleType::ST_short,
       2,
       sgltest::Shorts({16384, 8192, 4096}),
       {0.5f, 0.25f, 0.0f, 0.0f}},
      {"float, half a sample",
       FileType::FT_raw,
       SampleType::ST_float,
       1,
       Bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x40},
       {1.0f, 0.0f}},
      {"uchar stereo, one byte of the last frame",
       FileType::FT_raw,
       SampleType::ST_uchar,
       2,
       Bytes{192, 64, 255},
       {0.5f, -0.5f, -1.0f, -1.0f}},
      {"bits, three lines, two bits of the third frame",
       FileType::FT_raw,
       SampleType::ST_bit,
       3,
       Bytes{0xFF},
       {1, 1, 1, 1, 1, 1, -1, -1, -1}},
      {"reversed bits, the same",
       FileType::FT_raw,
       SampleType::ST_bit_reversed,
       3,
       Bytes{0xFF},
       {1, 1, 1, 1, 1, 1, -1, -1, -1}},
      {".wav, odd data size",
       FileType::FT_wav,
       SampleType::ST_short,
       1,
       sgltest::WavBytes(odd_wav),
       {0.5f, 0.25f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sgltest::WriteFile(Name(".bin"), c.file);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::FileInput source(master, Name(".bin"), c.lines, c.type, c.container);
    // The table lists single values, so the number of frames to play is their count divided by the
    // lines, for example 9 / 3 = 3.
    const std::vector<Sgl::Float> got =
        sgltest::Play(source, master, c.lines, c.expected.size() / c.lines);
    EXPECT_EQ(got, c.expected);
    // The bytes still count as read.
    EXPECT_EQ(source.GetBytesRead(),
              c.container == FileType::FT_wav ? odd_wav.data.size() : c.file.size());
    Sgl::Clock::FreeClocks();
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// With no clock given, running an unrelated master never reaches this source. It emits no frame,
// so it also never reads its file.
TEST_F(FileInputTest, SourceWithoutClockEmitsNothing) {
  sgltest::WriteFile(Name(".raw"), Bytes(16, 1));
  Sgl::u::FileInput source(nullptr, Name(".raw"), 1, SampleType::ST_short, FileType::FT_raw);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  EXPECT_TRUE(sgltest::Play(source, master, 1, 5).empty());
  EXPECT_EQ(source.GetBytesRead(), 0u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(FileInputTest, ReadSegmentSkipsPadAndRefusesNegativePad) {
  sgltest::WriteFile(Name(".raw"), sgltest::Shorts({16384, -16384, 8192, -8192}));
  // No clock is needed, because the test calls the segment read itself.
  Sgl::u::FileInput source(nullptr, Name(".raw"), 2, SampleType::ST_short, FileType::FT_raw);
  // Three frames of two shorts are 12 bytes. An argument of 0 stands for a whole segment in both
  // size methods, one counting bytes and the other values.
  EXPECT_EQ(source.GetRawBufferSize(3), 12u);
  EXPECT_EQ(source.GetRawBufferSize(0), 4 * kSeg);
  EXPECT_EQ(source.GetFltBufferSize(0), 2 * kSeg);
  // The size is in bits for a whole frame: one bit on each of two lines.
  EXPECT_EQ(source.GetSampleSize(SampleType::ST_bit), 2u);
  // The 9.0 marks slots the read must leave alone.
  Sgl::Float_vector buffer(6, 9.0f);
  // A pad of 1 leaves one slot free after each frame of two values, so six slots hold two frames,
  // and those take all 8 bytes of the file.
  EXPECT_EQ(source.ReadSegmentToBuffer(buffer, 1), 8u);
  EXPECT_EQ(buffer, (Sgl::Float_vector{0.5f, -0.5f, 9.0f, 0.25f, -0.25f, 9.0f}));
  // A negative pad is refused before the buffer is touched, as the unchanged contents show.
  EXPECT_EQ(source.ReadSegmentToBuffer(buffer, -1), 0u);
  EXPECT_TRUE(
      log_.HasError("Sgl::u::FileInput::ReadSegmentToBuffer", "pad_size must not be negative"));
  EXPECT_EQ(buffer, (Sgl::Float_vector{0.5f, -0.5f, 9.0f, 0.25f, -0.25f, 9.0f}));
}

TEST_F(FileInputTest, SkipSamplesMovesForwardOnly) {
  sgltest::WriteFile(Name(".raw"), sgltest::Shorts({1, 2, 16384, 4}));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".raw"), 1, SampleType::ST_short, FileType::FT_raw);
  // A refused skip returns 0, logs an error and leaves the position where it was, so the next call
  // still starts from the first sample.
  EXPECT_EQ(source.SkipSamples(-1), 0);
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput::SkipSamples", "must not be negative"));
  // The return value is the number of samples passed over. Playback then begins at the third
  // value, 16384, which gives 0.5.
  EXPECT_EQ(source.SkipSamples(2), 2);
  EXPECT_EQ(sgltest::Play(source, master, 1, 1), (std::vector<Sgl::Float>{0.5f}));
}

TEST_F(FileInputTest, SetSkipIsNotImplemented) {
  Sgl::u::FileInput source(nullptr, Name(".none"), 1, SampleType::ST_short, FileType::FT_raw);
  // The file does not exist, so constructing the source already logged an error. It is cleared to
  // leave only what SetSkip reports.
  log_.clear();
  EXPECT_FALSE(source.SetSkip(3));
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput::SetSkip", "not implemented yet"));
}

// The outputs are fixed when the source is built, so a later file must have the same channel
// count. Here one line exists and the second file has two.
TEST_F(FileInputTest, ReopeningAFileOfOtherChannelsIsRefused) {
  sgltest::WriteFile(Name("1.flt"),
                     sgltest::Concat(sgltest::FltHeader(0, 0, 1, 8000), Bytes(4, 0)));
  Bytes stereo = sgltest::FltHeader(0, 0, 2, 8000);
  sgltest::PutFloat(stereo, 0.5f);
  sgltest::PutFloat(stereo, 0.75f);
  sgltest::WriteFile(Name("2.flt"), stereo);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name("1.flt"), 0, SampleType::ST_float, FileType::FT_flt);
  EXPECT_FALSE(source.OpenFile(Name("2.flt"), SampleType::ST_float, FileType::FT_flt, 0));
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput::FileInput",
                            "Incorrect number of input channels: expected 1 but found 2!!!"));
  // The refused file must not be played, so neither its 0.5 nor its 0.75 appears.
  EXPECT_EQ(sgltest::Play(source, master, 1, 2), (std::vector<Sgl::Float>{0.0f, 0.0f}));
  // The same channel count is taken.
  EXPECT_TRUE(source.OpenFile(Name("1.flt"), SampleType::ST_float, FileType::FT_flt, 0));
}

TEST_F(FileInputTest, ConstructionErrors) {
  struct Case {
    const char* name;
    Bytes file;
    unsigned channels;
    SampleType type;
    FileType container;
    // Compared as a whole list, so an extra message or another order fails the case.
    std::vector<std::string> errors;  // exact messages under "Sgl::u::FileInput::FileInput"
    unsigned lines;
  };
  WavSpec mono;
  mono.data = sgltest::Shorts({1000});
  WavSpec wide = mono;
  wide.bits = 24;
  // A failed open does not change the line count asked for: the mono file requested as stereo
  // keeps two outputs. Only raw_without_channels is played in spite of its message, with one
  // assumed channel.
  const Case cases[] = {
      {"raw_without_channels",
       Bytes(4, 0),
       0,
       SampleType::ST_short,
       FileType::FT_raw,
       {"Detection of no of channels is not supported for Sgl::e::FileType::FT_raw (defaulting to "
        "1 channels)"},
       1},
      {"mono_wav_as_stereo",
       sgltest::WavBytes(mono),
       2,
       SampleType::ST_short,
       FileType::FT_wav,
       {"Incorrect number of input channels: expected 2 but found 1!!!"},
       2},
      {"flt_version_1",
       sgltest::Concat(sgltest::FltHeader(1, 0, 1, 8000), Bytes(8, 0x40)),
       0,
       SampleType::ST_float,
       FileType::FT_flt,
       {"Unsupported *.flt file version !!!"},
       1},
      {"wav_24_bits",
       sgltest::WavBytes(wide),
       0,
       SampleType::ST_short,
       FileType::FT_wav,
       {"Unsupported PCM sample size ==> 24 bits!!!"},
       1},
      {"tape_as_float",
       sgltest::Concat(sgltest::TapeHeader(), Bytes(8, 0x40)),
       2,
       SampleType::ST_float,
       FileType::FT_tape,
       {"Unsupported *.tape file sample type!!!"},
       2},
      {"tape_one_channel",
       sgltest::Concat(sgltest::TapeHeader(), Bytes(8, 0x40)),
       1,
       SampleType::ST_short,
       FileType::FT_tape,
       {"Wrong number of channels for *.tape file !!!",
        "Incorrect number of input channels: expected 1 but found 2!!!"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const std::string path = Name(std::string("_") + c.name);
    sgltest::WriteFile(path, c.file);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::FileInput source(master, path, c.channels, c.type, c.container);
    // The block's own line about failing to open carries a different source name, so it is
    // filtered out here and checked separately below.
    std::vector<std::string> errors;
    for (const auto& line : log_.lines())
      if (line.is_error && line.source == "Sgl::u::FileInput::FileInput")
        errors.push_back(line.message);
    EXPECT_EQ(errors, c.errors) << log_.Dump();
    // True for all cases but raw_without_channels, where the error only announces a default and
    // the file does open.
    const bool reports_failure =
        c.errors.size() != 1 || std::string(c.name) != "raw_without_channels";
    EXPECT_EQ(log_.HasError("Sgl::u::FileInput",
                            "Block <FileInput> failed to open file \"" + path + "\""),
              reports_failure);
    ASSERT_EQ(source.GetNoOfOutputs(), c.lines);
    const std::vector<Sgl::Float> got = sgltest::Play(source, master, c.lines, 3);
    if (reports_failure) {
      // Some refused files hold data bytes of 0x40, which would decode to something other than
      // zero, so silence shows that none of them was used.
      EXPECT_EQ(got, std::vector<Sgl::Float>(3 * c.lines, 0.0f));
      EXPECT_EQ(source.GetBytesRead(), 0u);
    }
    Sgl::Clock::FreeClocks();
  }
}

TEST_F(FileInputTest, MissingFileGivesOnlyTheConstructorMessage) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, "no/such/file.flt", 1, SampleType::ST_float, FileType::FT_flt);
  // All log lines are counted, not just errors, so a missing file must not bring a second message
  // about its header.
  ASSERT_EQ(log_.lines().size(), 1u) << log_.Dump();
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput",
                            "Block <FileInput> failed to open file \"no/such/file.flt\""));
  EXPECT_EQ(sgltest::Play(source, master, 1, 2), (std::vector<Sgl::Float>{0.0f, 0.0f}));
}

TEST_F(FileInputTest, UnsupportedTypesAreConsumedAsZeros) {
  sgltest::WriteFile(Name(".raw"), Bytes{1, 2, 3, 4});
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput dbl(master, Name(".raw"), 1, SampleType::ST_double, FileType::FT_raw);
  // Checked before the other two sources exist, so the message can only come from the double one.
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput", "Unsupported data type"));
  Sgl::u::FileInput tchar(master, Name(".raw"), 1, SampleType::ST_tchar, FileType::FT_raw);
  Sgl::u::FileInput none(master, Name(".raw"), 1, SampleType::ST_none, FileType::FT_raw);
  sgltest::RecordingSink sink(3);
  EXPECT_TRUE(dbl.Output("out") >> sink.Input("in1"));
  EXPECT_TRUE(tchar.Output("out") >> sink.Input("in2"));
  EXPECT_TRUE(none.Output("out") >> sink.Input("in3"));
  // One cycle is enough, since the source reads a segment ahead: four ST_tchar bytes are counted
  // after a single frame. ST_none has no width and counts none.
  Sgl::Clock::Execute(master, 1);
  EXPECT_EQ(sink.All(), (std::vector<Sgl::Float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(dbl.GetBytesRead(), 4u);
  EXPECT_EQ(tchar.GetBytesRead(), 4u);
  EXPECT_EQ(none.GetBytesRead(), 0u);
}

// Malformed files built as byte strings: every one gives an error, outputs 0.0 and reads nothing.
struct Malformed {
  // Also the suffix of the generated test name, so it must be unique in the list and made of
  // letters, digits and underscores.
  const char* name;
  FileType container;
  Bytes file;
  std::string error;  // a message part under "Sgl::u::FileInput::FileInput"
};

std::vector<Malformed> MalformedFiles() {
  const std::string not_wave = "is not PCM WAVE file or file is corrupted !!!";
  const std::string no_data = "No data have been found in PCM file";
  // An intact file to start from. Each case copies it afresh and damages one thing, so the
  // expected error has a single cause.
  WavSpec good;
  good.data = sgltest::Shorts({1000, 2000});
  std::vector<Malformed> cases;
  // 44 bytes of header and 4 of data. Cut at 30 bytes, the file ends inside the format chunk, and
  // cut at 40 it ends after the "data" id with the chunk size missing.
  const Bytes full = sgltest::WavBytes(good);
  cases.push_back(
      {"wav_truncated_header", FileType::FT_wav, Bytes(full.begin(), full.begin() + 30), not_wave});
  WavSpec s = good;
  // A PCM format chunk needs at least 16 bytes.
  s.fmt_size = 14;
  cases.push_back({"wav_format_chunk_too_short", FileType::FT_wav, sgltest::WavBytes(s), not_wave});
  s = good;
  // A size this close to 2^32 would wrap to a small position if it were added in 32 bits, so the
  // bounds check must hold for it too.
  s.fmt_size = 0xFFFFFFF0u;
  cases.push_back(
      {"wav_format_chunk_past_the_end", FileType::FT_wav, sgltest::WavBytes(s), not_wave});
  s = good;
  s.channels = 0;
  cases.push_back({"wav_zero_channels", FileType::FT_wav, sgltest::WavBytes(s), not_wave});
  s = good;
  s.channels = 257;
  cases.push_back({"wav_too_many_channels", FileType::FT_wav, sgltest::WavBytes(s), not_wave});
  s = good;
  s.channels = 65535;
  cases.push_back({"wav_huge_channel_count", FileType::FT_wav, sgltest::WavBytes(s), not_wave});
  s = good;
  s.tag = 3;
  cases.push_back({"wav_not_pcm", FileType::FT_wav, sgltest::WavBytes(s), not_wave});
  s = good;
  s.riff = "RIFX";
  cases.push_back({"wav_wrong_first_id", FileType::FT_wav, sgltest::WavBytes(s), not_wave});
  s = good;
  // The chunk claims 0xFFFFFFFF bytes and has two. The walk over the chunks must neither wrap
  // around nor go past the end, and so it never finds the data chunk.
  s.chunks = {'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
  cases.push_back({"wav_chunk_size_wraps", FileType::FT_wav, sgltest::WavBytes(s), no_data});
  s = good;
  // The same without overflow: 0x1000 = 4096 bytes claimed in a far shorter file.
  s.chunks = {'L', 'I', 'S', 'T', 0x00, 0x10, 0x00, 0x00, 1, 2};
  cases.push_back({"wav_chunk_past_the_end", FileType::FT_wav, sgltest::WavBytes(s), no_data});
  s = good;
  s.data_id = "junk";
  cases.push_back({"wav_without_data_chunk", FileType::FT_wav, sgltest::WavBytes(s), no_data});
  cases.push_back({"wav_ends_after_data_id", FileType::FT_wav,
                   Bytes(full.begin(), full.begin() + 40), no_data});
  cases.push_back({"flt_version_7", FileType::FT_flt,
                   sgltest::Concat(sgltest::FltHeader(7, 0, 1, 8000), Bytes(8, 0x40)),
                   "Unsupported *.flt file version !!!"});
  cases.push_back({"tape_short_header", FileType::FT_tape, Bytes(1000, 0x40),
                   "*.tape file is shorter than its header (1000 of 1388 bytes) !!!"});
  return cases;
}

// Joins the usual fixture with a parameter, so each malformed file runs as a test of its own name.
class MalformedFile : public IoTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedFile, FileInputRefusesIt) {
  const Malformed& c = GetParam();
  sgltest::WriteFile(Name(".bin"), c.file);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".bin"), 0, SampleType::ST_short, c.container);
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput::FileInput", c.error)) << log_.Dump();
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput", "failed to open file")) << log_.Dump();
  // The line count after a refusal depends on the container, so it is asked for. The bounds show
  // that a damaged count such as 65535 does not become the number of outputs.
  const unsigned lines = source.GetNoOfOutputs();
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 2u);
  const std::vector<Sgl::Float> got = sgltest::Play(source, master, lines, 4);
  EXPECT_EQ(got, std::vector<Sgl::Float>(4 * lines, 0.0f));
  EXPECT_EQ(source.GetBytesRead(), 0u);
}

// The reason is given once: a refused .wav header is not also reported as a width of 0 bits and a
// missing data chunk. Then comes the block's own line.
TEST_P(MalformedFile, FileInputGivesOneReason) {
  const Malformed& c = GetParam();
  sgltest::WriteFile(Name(".bin"), c.file);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name(".bin"), 0, SampleType::ST_short, c.container);
  // One line gives the reason and one is the block's statement that it failed to open the file.
  EXPECT_EQ(log_.ErrorCount(), 2u) << log_.Dump();
}

class MalformedWave : public MalformedFile {};

TEST_P(MalformedWave, WaveInputGivesZeros) {
  const Malformed& c = GetParam();
  sgltest::WriteFile(Name(".wav"), c.file);
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput source(master, Name(".wav"), "", 1);
  EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  // The first 20 characters are enough to tell the two reasons apart: "is not PCM WAVE file" or
  // "No data have been fo".
  EXPECT_TRUE(log_.HasError("Sgl::u::WaveInput::Init", c.error.substr(0, 20))) << log_.Dump();
  EXPECT_EQ(source.GetSamplingRate(), 8000u);
  EXPECT_EQ(sgltest::Play(source, master, 1, 4), std::vector<Sgl::Float>(4, 0.0f));
  EXPECT_EQ(source.GetBytesRead(), 0u);
  // Only a bad header makes the parameter query fail here. Files that merely lack their data chunk
  // are left out of this check.
  if (c.error.find("not PCM") != std::string::npos) {
    Sgl::T_WAVEchunk params;
    EXPECT_FALSE(Sgl::f::GetWAVEfileParams(Name(".wav"), "", &params));
    EXPECT_TRUE(log_.HasError("Sgl::f::GetWAVEfileParams",
                              "is not PCM WAVE file or file is corrupted !!!"));
  }
}

// Filters the full list, so a new .wav case added there is run against both sources.
std::vector<Malformed> MalformedWaveFiles() {
  std::vector<Malformed> waves;
  for (const Malformed& c : MalformedFiles())
    if (c.container == FileType::FT_wav) waves.push_back(c);
  return waves;
}

// The generator turns each case's name into the test's suffix in place of a plain index.
INSTANTIATE_TEST_SUITE_P(Files, MalformedFile, ::testing::ValuesIn(MalformedFiles()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Files, MalformedWave, ::testing::ValuesIn(MalformedWaveFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
