// The wave source and the .wav header query.
#include "io_test_util.h"

namespace {

using sgltest::Bytes;
using sgltest::IoTest;
using sgltest::WavSpec;

class WaveInputTest : public IoTest {};

// 16-bit samples are divided by 32768, so 16384 gives 0.5 and -8192 gives -0.25. With two lines on
// the mono file, each frame is the sample followed by 0.0. With one line on the stereo file, only
// the first sample of each frame is left: 16384 and 4096, or 0.5 and 0.125. The third cycle is
// past the data in both runs.
TEST_F(WaveInputTest, LinesBeyondTheChannelsCarryZerosAndChannelsBeyondTheLinesAreDropped) {
  WavSpec mono;
  mono.data = sgltest::Shorts({16384, -8192});
  sgltest::WriteFile(Name("m.wav"), sgltest::WavBytes(mono));
  WavSpec stereo = mono;
  stereo.channels = 2;
  stereo.data = sgltest::Shorts({16384, -8192, 4096, 2048});
  sgltest::WriteFile(Name("s.wav"), sgltest::WavBytes(stereo));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput two(master, Name("m.wav"), "", 2);
  EXPECT_EQ(sgltest::Play(two, master, 2, 3),
            (std::vector<Sgl::Float>{0.5f, 0.0f, -0.25f, 0.0f, 0.0f, 0.0f}));
  Sgl::Clock::FreeClocks();
  // FreeClocks has released the first master, so the second source needs a new one.
  master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput one(master, Name("s.wav"), "", 1);
  EXPECT_EQ(sgltest::Play(one, master, 1, 3), (std::vector<Sgl::Float>{0.5f, 0.125f, 0.0f}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(WaveInputTest, BytesReadPerSegment) {
  struct Case {
    uint16_t channels, bits;
    size_t frames;
    std::vector<uint64_t> bytes;
  };
  // A full segment holds 8192 frames, so it takes 8192 * 2 * 2 = 32768 bytes in the stereo case.
  // The last case has one frame more than a segment: 8192 * 4 = 32768 bytes, then the remaining 4,
  // then 0 at the end of the file.
  for (const Case& c :
       {Case{1, 8, 10, {10, 0}}, Case{2, 16, 8192, {32768, 0}}, Case{1, 32, 8193, {32768, 4, 0}}}) {
    WavSpec spec;
    spec.channels = c.channels;
    spec.bits = c.bits;
    // 0xC0 is 192, which decodes to (192 - 128) / 128 = 0.5. The 8-bit data thus differs from the
    // 0.0 that must follow it.
    spec.data.assign(c.frames * c.channels * c.bits / 8, c.bits == 8 ? 0xC0 : 0);
    sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::WaveInput source(master, Name(".wav"), "", c.channels);
    sgltest::RecordingSink sink(c.channels);
    EXPECT_TRUE(source.Output("out") >> sink.Input("in"));
    std::vector<uint64_t> bytes;
    for (size_t s = 0; s < c.bytes.size(); ++s) {
      // Running exactly one buffer length of cycles brings in one segment per pass, so
      // GetBytesRead gives the count for that segment and not a running total.
      Sgl::Clock::Execute(master, Sgl::File_buffer_size);
      bytes.push_back(source.GetBytesRead());
    }
    EXPECT_EQ(bytes, c.bytes);
    if (c.bits == 8) {
      const std::vector<Sgl::Float> got = sink.All();
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i < c.frames ? 0.5f : 0.0f) << i;
    }
    Sgl::Clock::FreeClocks();
  }
}

TEST_F(WaveInputTest, OnlyTheDeclaredDataIsDecoded) {
  WavSpec spec;
  spec.data = sgltest::Shorts({16384});
  // The trailer has the form of another chunk: an id, a size of 2 and the bytes FF 7F, which would
  // decode to nearly 1.0. The declared data is 2 bytes long, so both the samples and the byte
  // count must stop before it.
  spec.trailer = {'J', 'U', 'N', 'K', 2, 0, 0, 0, 0xFF, 0x7F};
  sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput source(master, Name(".wav"), "", 1);
  EXPECT_EQ(sgltest::Play(source, master, 1, 3), (std::vector<Sgl::Float>{0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(source.GetBytesRead(), 2u);
}

// A data chunk ending inside a frame: the wave source gives silence from that frame on.
TEST_F(WaveInputTest, IncompleteLastFrameIsDropped) {
  struct Case {
    uint16_t channels, bits;
    Bytes data;
    std::vector<Sgl::Float> expected;
  };
  // In the first case 00 40 is 16384 and 00 20 is 8192, and the lone 7F is half a sample. In the
  // stereo cases the last sample has no partner, so both lines give 0.0 for that frame, even
  // though the first channel's value is there.
  const Case cases[] = {
      {1, 16, Bytes{0x00, 0x40, 0x00, 0x20, 0x7F}, {0.5f, 0.25f, 0.0f}},
      {2, 16, sgltest::Shorts({16384, 8192, 4096}), {0.5f, 0.25f, 0.0f, 0.0f}},
      {2, 8, Bytes{192, 64, 255}, {0.5f, -0.5f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    WavSpec spec;
    spec.channels = c.channels;
    spec.bits = c.bits;
    spec.data = c.data;
    sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::WaveInput source(master, Name(".wav"), "", c.channels);
    EXPECT_EQ(sgltest::Play(source, master, c.channels, c.expected.size() / c.channels),
              c.expected);
    // The byte count includes the incomplete frame: 5, 6 and 3 bytes for the three cases.
    EXPECT_EQ(source.GetBytesRead(), c.data.size());
    Sgl::Clock::FreeClocks();
  }
}

TEST_F(WaveInputTest, DataChunkLargerThanTheFileReadsWhatIsThere) {
  WavSpec spec;
  spec.data = sgltest::Shorts({16384, 8192});
  // The value isn't negative in the 64-bit field, so WavBytes writes it as the declared size
  // instead of the real 4 bytes.
  spec.data_size = 0xFFFFFFF0u;
  sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput source(master, Name(".wav"), "", 1);
  // The sink is connected by hand because Play returns only samples, and here the byte count has
  // to be read between two segments.
  sgltest::RecordingSink sink(1);
  EXPECT_TRUE(source.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, Sgl::File_buffer_size);
  EXPECT_EQ(source.GetBytesRead(), 4u);
  Sgl::Clock::Execute(master, Sgl::File_buffer_size);
  EXPECT_EQ(source.GetBytesRead(), 0u);
  const std::vector<Sgl::Float> got = sink.All();
  EXPECT_EQ(got[0], 0.5f);
  EXPECT_EQ(got[1], 0.25f);
  for (size_t i = 2; i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(WaveInputTest, InformationLineDescribesTheFile) {
  struct Case {
    uint16_t channels, bits;
    uint32_t rate;
    std::string text;
  };
  // One channel is reported as MONO, two as STEREO, and six as a count. The source has a single
  // line in all three cases, so the text follows the file and not the lines.
  for (const Case& c : {Case{1, 16, 8000, ">> MONO, Fs=8000, 16bits"},
                        Case{2, 16, 44100, ">> STEREO, Fs=44100, 16bits"},
                        Case{6, 8, 8000, ">> MULTI(6), Fs=8000, 8bits"}}) {
    // Without this, the lines of the previous case would still be there and the check for exactly
    // one line would fail.
    log_.clear();
    WavSpec spec;
    spec.channels = c.channels;
    spec.bits = c.bits;
    spec.rate = c.rate;
    sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::WaveInput source(master, Name(".wav"), "", 1);
    ASSERT_EQ(log_.lines().size(), 1u) << log_.Dump();
    EXPECT_EQ(log_.lines()[0].source, "Sgl::u::WaveInput::Init");
    EXPECT_EQ(log_.lines()[0].message, c.text);
    EXPECT_FALSE(log_.lines()[0].is_error);
    EXPECT_EQ(source.GetSamplingRate(), c.rate);
    Sgl::Clock::FreeClocks();
  }
}

TEST_F(WaveInputTest, DirectoryJoining) {
  ASSERT_TRUE(Sgl::f::MakeDir(Name("_dir"), ""));
  WavSpec spec;
  spec.rate = 12345;
  sgltest::WriteFile(Name("_dir") + "/x.wav", sgltest::WavBytes(spec));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The directory is given with and without a trailing slash, and both forms must lead to the same
  // file. The unusual rate of 12345 shows that this file's header was read, since a source without
  // a file reports 8000.
  for (const std::string& dir : {Name("_dir"), Name("_dir") + "/"}) {
    Sgl::u::WaveInput source(master, "x.wav", dir, 1);
    EXPECT_EQ(source.GetSamplingRate(), 12345u) << dir;
    Sgl::T_WAVEchunk params;
    EXPECT_TRUE(Sgl::f::GetWAVEfileParams("x.wav", dir, &params));
    EXPECT_EQ(params.nSamplesPerSec, 12345u);
    EXPECT_EQ(params.HeaderSize, -1);  // the data chunk is not searched
  }
  Sgl::u::WaveInput plain(master, Name("_dir") + "/x.wav", "", 1);
  EXPECT_EQ(plain.GetSamplingRate(), 12345u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(WaveInputTest, MissingFile) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // A file that can't be opened gives one informational line, not an error, and the source stays
  // usable: it reports 8000 as its rate, plays 0.0 and counts no bytes.
  Sgl::u::WaveInput source(master, "none.wav", "nodir", 1);
  ASSERT_EQ(log_.lines().size(), 1u) << log_.Dump();
  EXPECT_FALSE(log_.lines()[0].is_error);
  EXPECT_EQ(log_.lines()[0].message,
            "(Input file \"nodir/none.wav\" in block <WaveInput> could not be opened");
  EXPECT_EQ(source.GetSamplingRate(), 8000u);
  EXPECT_NE(source.Convert2File(), nullptr);
  EXPECT_EQ(sgltest::Play(source, master, 1, 2), (std::vector<Sgl::Float>{0.0f, 0.0f}));
  EXPECT_EQ(source.GetBytesRead(), 0u);
  // SetSkip isn't available on this source: it returns false and logs an error under the name of
  // FileInput.
  EXPECT_FALSE(source.SetSkip(1));
  EXPECT_TRUE(log_.HasError("Sgl::u::FileInput::SetSkip", "not implemented yet"));

  Sgl::T_WAVEchunk params;
  // The fields are filled with other values first, to show that a failed query resets them to 0
  // and -1 and doesn't leave old contents behind.
  params.nSamplesPerSec = 5;
  params.HeaderSize = 44;
  EXPECT_FALSE(Sgl::f::GetWAVEfileParams("none.wav", "nodir", &params));
  EXPECT_EQ(params.nSamplesPerSec, 0u);
  EXPECT_EQ(params.HeaderSize, -1);
}

TEST_F(WaveInputTest, NoOutputsMeansNeverPolled) {
  WavSpec spec;
  sgltest::WriteFile(Name(".wav"), sgltest::WavBytes(spec));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput source(master, Name(".wav"), "", 0);
  // With no lines, even index 0 is out of range, so building the source logs this error.
  EXPECT_TRUE(log_.HasError("Sgl::Source::RegisterOutputClock",
                            "Attempt to register source output with index out of range = 0"));
  Sgl::Clock::Execute(master, 3);
  EXPECT_EQ(source.GetBytesRead(), 0u);
}

TEST_F(WaveInputTest, UnsupportedWidths) {
  // 24 bits opens and is reported at each segment; the bytes are still counted.
  WavSpec spec;
  spec.bits = 24;
  // Three bytes per sample make this three mono frames. Two cycles are enough to read the first
  // segment, which holds all 9 bytes, yet its samples come out as 0.0.
  spec.data.assign(9, 0x33);
  sgltest::WriteFile(Name("24.wav"), sgltest::WavBytes(spec));
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput source(master, Name("24.wav"), "", 1);
  EXPECT_EQ(sgltest::Play(source, master, 1, 2), (std::vector<Sgl::Float>{0.0f, 0.0f}));
  EXPECT_EQ(source.GetBytesRead(), 9u);
  EXPECT_TRUE(log_.HasError("Sgl::u::WaveInput::ReadAudioSegment", "unsupported PCM sample size"));
  // A width that would size a huge read buffer is refused at opening.
  log_.clear();
  // 0xFFF0 is 65520, the number in the expected message. At 65520 / 8 = 8190 bytes per sample, a
  // segment of 8192 frames would need about 67 million bytes.
  spec.bits = 0xFFF0;
  sgltest::WriteFile(Name("huge.wav"), sgltest::WavBytes(spec));
  Sgl::u::WaveInput huge(master, Name("huge.wav"), "", 1);
  EXPECT_TRUE(
      log_.HasError("Sgl::u::WaveInput::Init", "Unsupported PCM sample size ==> 65520 bits!!!"));
  EXPECT_EQ(huge.GetSamplingRate(), 8000u);
}

}  // namespace
