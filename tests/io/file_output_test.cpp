// The file sink: frame boundaries of skip, pause and re-open; segment writes; headers and their
// upkeep; every sample type read back by the file source and by independent readers (NumPy,
// Python's wave module, sox); refusals and their messages; the discarding sink.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "io/encodings.h"
#include "io_test_util.h"
#include "oracle.h"

namespace {

using Sgl::Float;
using Sgl::e::FileType;
using Sgl::e::SampleType;
using Sgl::u::FileOutput;
using sgltest::Bytes;
using sgltest::IoTest;

// Reads low byte first. The casts come before the shifts because a byte of 0x80 or more shifted by
// 24 would overflow a signed int. The caller must make sure that four bytes exist from this
// position.
uint32_t U32At(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Here the bytes may be promoted to int, since a shift by 8 cannot overflow it.
uint16_t U16At(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

std::vector<Float> FloatsOf(const Bytes& b, size_t from = 0) {
  std::vector<Float> v;
  // Stops at the last whole group of four, so one to three trailing bytes are ignored and an empty
  // file gives an empty list.
  for (size_t i = from; i + 4 <= b.size(); i += 4) {
    const uint32_t bits = U32At(b, i);
    Float x;
    // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&x, &bits, 4);
    v.push_back(x);
  }
  return v;
}

// The path goes to another process, and an absolute one names the same file whatever directory
// that process works in.
std::string Absolute(const std::string& name) { return std::filesystem::absolute(name).string(); }

// 1.0, 2.0, ... : frame n (from 1) carries n on every line.
std::vector<Float> Counting(size_t frames, unsigned lines) {
  // Two frames on two lines give 1, 1, 2, 2, so a frame's position in a file can be told from its
  // value.
  std::vector<Float> v;
  for (size_t n = 1; n <= frames; ++n)
    for (unsigned k = 0; k < lines; ++k) v.push_back(static_cast<Float>(n));
  return v;
}

// Plays `values` (lines per frame) into a sink made by `make` and destroys it.
void WriteThrough(unsigned lines, const std::vector<Float>& values,
                  const std::function<std::unique_ptr<FileOutput>()>& make) {
  // The sink and the source must be gone before the clocks are freed, hence the inner scope.
  // Leaving it also completes the file, so callers may read it as soon as this returns.
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    sgltest::PlaybackSource source(master, lines, values);
    // The sink takes no clock of its own. It is driven by the frames that arrive from its input.
    std::unique_ptr<FileOutput> sink = make();
    // A failed assertion leaves only this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(source.Output("out") >> sink->Input("in"));
    Sgl::Clock::Execute(master, values.size() / lines);
  }
  Sgl::Clock::FreeClocks();
}

class FileOutputTest : public IoTest {};

// ---------------------------------------------------------------------------------------------
// Frame boundaries

enum class Act { none, skip, block, unblock, reopen };
// One entry of a script: run some cycles, then make a request. An entry with 0 cycles places its
// request at the same boundary as the one before it.
struct Step {
  uint64_t cycles;  // cycles run before the action
  Act act;
  int arg;  // frames to skip, or the file index of a re-open
};
struct BoundaryCase {
  const char* name;
  bool unnamed;      // built from a channel count alone
  bool first_fails;  // the first file cannot be created
  std::vector<Step> steps;
  // The source counts its frames from 1, so the numbers expected in a file are also the values
  // stored there.
  std::vector<std::vector<int>> files;  // frame numbers in files 0, 1, ...
};

// Requests made between cycles take effect after the next frame. In the pause case frame 4 is
// still written after the block request, 5 to 7 are dropped, frame 8 passes while the resume
// request waits for its boundary, and writing goes on with 9.
TEST_F(FileOutputTest, FramesLandInTheRightFileAtEveryBoundary) {
  // In "a paused sink keeps its skip" frame 3 is written and 4 and 5 are dropped. The skip of 2 is
  // not used up by the paused frame 6 but by 7 and 8, so 9 comes next. A sink whose file could not
  // be created does count its skip: 1 to 5 are used up and the new file starts with 6.
  const BoundaryCase cases[] = {
      {"plain", false, false, {{10, Act::none, 0}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}},
      {"skip 3 first",
       false,
       false,
       {{0, Act::skip, 3}, {10, Act::none, 0}},
       {{4, 5, 6, 7, 8, 9, 10}}},
      {"skip 0 and below drop nothing",
       false,
       false,
       {{0, Act::skip, -4}, {3, Act::none, 0}},
       {{1, 2, 3}}},
      {"pause after the next frame, resume after the next paused frame",
       false,
       false,
       {{3, Act::block, 0}, {4, Act::unblock, 0}, {3, Act::none, 0}},
       {{1, 2, 3, 4, 9, 10}}},
      {"pause then cancel before the boundary still pauses",
       false,
       false,
       {{3, Act::block, 0}, {0, Act::unblock, 0}, {7, Act::none, 0}},
       {{1, 2, 3, 4}}},
      {"a paused sink keeps its skip",
       false,
       false,
       {{2, Act::block, 0},
        {0, Act::none, 0},
        {3, Act::skip, 2},
        {0, Act::unblock, 0},
        {5, Act::none, 0}},
       {{1, 2, 3, 9, 10}}},
      {"re-open: the old file ends with the next frame",
       false,
       false,
       {{3, Act::reopen, 1}, {7, Act::none, 0}},
       {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}}},
      {"re-open while paused resumes into the new file",
       false,
       false,
       {{3, Act::block, 0}, {3, Act::reopen, 1}, {4, Act::none, 0}},
       {{1, 2, 3, 4}, {8, 9, 10}}},
      {"re-open and pause at one boundary",
       false,
       false,
       {{3, Act::reopen, 1}, {0, Act::block, 0}, {7, Act::none, 0}},
       {{1, 2, 3, 4}, {}}},
      {"second re-open request replaces the first",
       false,
       false,
       {{2, Act::reopen, 1}, {0, Act::reopen, 2}, {8, Act::none, 0}},
       {{1, 2, 3}, {}, {4, 5, 6, 7, 8, 9, 10}}},
      {"re-open of the current file truncates it",
       false,
       false,
       {{3, Act::reopen, 0}, {7, Act::none, 0}},
       {{5, 6, 7, 8, 9, 10}}},
      {"unnamed sink: the next frame is discarded",
       true,
       false,
       {{0, Act::reopen, 1}, {10, Act::none, 0}},
       {{}, {2, 3, 4, 5, 6, 7, 8, 9, 10}}},
      {"a sink without its file counts its skip down",
       false,
       true,
       {{0, Act::skip, 5}, {3, Act::reopen, 1}, {7, Act::none, 0}},
       {{}, {6, 7, 8, 9, 10}}},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      names.push_back(Name("_" + std::to_string(i) + ".raw"));
      // All cases share these names, so a file left by the case before could pass for this one's
      // output.
      std::remove(names.back().c_str());
    }
    // The directory does not exist, so the file cannot be created and the sink starts without one.
    const std::string first = c.first_fails ? "no_such_dir/x.raw" : names[0];
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      // 100 frames are more than the longest script runs, so the source does not run out.
      sgltest::PlaybackSource source(master, 1, Counting(100, 1));
      // The cast selects the constructor that takes a channel count alone and opens no file.
      std::unique_ptr<FileOutput> sink =
          c.unnamed ? std::make_unique<FileOutput>(static_cast<unsigned char>(1))
                    : std::make_unique<FileOutput>(first, SampleType::ST_float, 1, FileType::FT_raw,
                                                   8000);
      ASSERT_TRUE(source.Output("out") >> sink->Input("in"));
      for (const Step& s : c.steps) {
        // With 0 cycles the clock is left alone, so two requests can meet before any frame passes.
        if (s.cycles > 0) Sgl::Clock::Execute(master, s.cycles);
        switch (s.act) {
          case Act::skip: EXPECT_TRUE(sink->SetSkip(s.arg)); break;
          case Act::block: sink->BlockOutput(true); break;
          case Act::unblock: sink->BlockOutput(false); break;
          case Act::reopen:
            sink->ReOpen(names[s.arg], SampleType::ST_float, FileType::FT_raw, 8000);
            break;
          case Act::none: break;
        }
      }
    }
    // The scope above has ended by now, so the sink's last frames are in their file before it is
    // read.
    Sgl::Clock::FreeClocks();
    for (size_t i = 0; i < c.files.size(); ++i) {
      // Files are compared from the start of the list, and an empty inner list demands a file
      // without frames.
      std::vector<Float> expected;
      for (int n : c.files[i]) expected.push_back(static_cast<Float>(n));
      EXPECT_EQ(FloatsOf(sgltest::ReadFile(names[i])), expected) << "file " << i;
    }
  }
}

// The answer tells whether the request changes the state in force, not the one requested last. A
// pause takes hold only with the next frame, so cancelling it before then returns false, and after
// one cycle the two answers are swapped.
TEST_F(FileOutputTest, PauseAnswersByTheStateInForce) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, Counting(10, 1));
  FileOutput sink(Name(".raw"), SampleType::ST_float, 1, FileType::FT_raw, 8000);
  ASSERT_TRUE(source.Output("out") >> sink.Input("in"));
  EXPECT_FALSE(sink.BlockOutput(false));  // already writing
  EXPECT_TRUE(sink.BlockOutput(true));
  EXPECT_FALSE(sink.BlockOutput(false));  // not paused yet: the request stays
  Sgl::Clock::Execute(master, 1);
  EXPECT_FALSE(sink.BlockOutput(true));
  EXPECT_TRUE(sink.BlockOutput(false));

  FileOutput unnamed(static_cast<unsigned char>(2));
  // Without a file there is no state to change. The call returns false and logs a warning, which
  // does not count as an error.
  EXPECT_FALSE(unnamed.BlockOutput(true));
  EXPECT_TRUE(log_.Has("Sgl::u::FileOutput::BlockOutput", "Warning: FileHandle == NULL !!!"));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// ---------------------------------------------------------------------------------------------
// Segments and headers

TEST_F(FileOutputTest, SegmentsGoOutWhenTheirLastFrameCompletes) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // 9000 frames cover the 8202 that are run.
  sgltest::PlaybackSource source(master, 2, sgltest::Noise(2 * 9000, 3));
  // Held by pointer so that the sink can be destroyed in the middle of the test and the file
  // looked at again.
  auto sink =
      std::make_unique<FileOutput>(Name(".raw"), SampleType::ST_short, 2, FileType::FT_raw, 8000);
  ASSERT_TRUE(source.Output("out") >> sink->Input("in"));
  // One frame short of a segment, so all the data is still held in memory and the file is empty.
  Sgl::Clock::Execute(master, 8191);
  EXPECT_EQ(sgltest::ReadFile(Name(".raw")).size(), 0u);
  // Frame 8192 completes the segment and its bytes are in the file at once, 4 for each stereo
  // frame.
  Sgl::Clock::Execute(master, 1);
  EXPECT_EQ(sgltest::ReadFile(Name(".raw")).size(), 8192u * 4);
  Sgl::Clock::Execute(master, 10);
  // Flush writes the ten frames of the unfinished segment. The destructor then has nothing left to
  // add, so the size stays the same.
  sink->Flush();
  EXPECT_EQ(sgltest::ReadFile(Name(".raw")).size(), 8202u * 4);
  sink.reset();
  EXPECT_EQ(sgltest::ReadFile(Name(".raw")).size(), 8202u * 4);
}

TEST_F(FileOutputTest, SinksWithoutFramesLeaveTheirHeaders) {
  { FileOutput wav(Name(".wav"), SampleType::ST_short, 2, FileType::FT_wav, 44100); }
  { FileOutput flt(Name(".flt"), SampleType::ST_short, 3, FileType::FT_flt, 16000); }
  { FileOutput raw(Name(".raw"), SampleType::ST_short, 1, FileType::FT_raw, 0); }
  const Bytes wav = sgltest::ReadFile(Name(".wav"));
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8 leading bytes, so a 44-byte file without data gives 36.
  EXPECT_EQ(U32At(wav, 4), 36u);
  EXPECT_EQ(U16At(wav, 22), 2u);
  EXPECT_EQ(U32At(wav, 24), 44100u);
  // Bytes per second: the rate times a frame of two 16-bit samples.
  EXPECT_EQ(U32At(wav, 28), 44100u * 4);
  EXPECT_EQ(U16At(wav, 32), 4u);
  EXPECT_EQ(U16At(wav, 34), 16u);
  EXPECT_EQ(U32At(wav, 40), 0u);
  // The header is version 0, type code 2 for shorts, three channels and the rate.
  EXPECT_EQ(sgltest::ReadFile(Name(".flt")), sgltest::FltHeader(0, 2, 3, 16000));
  EXPECT_EQ(sgltest::ReadFile(Name(".raw")).size(), 0u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The pad byte after odd data is no data, however often the header is brought up to date.
TEST_F(FileOutputTest, WavSizesStayRightAcrossFlushes) {
  struct Case {
    const char* name;
    std::vector<uint64_t> runs;  // frames run before each Flush; the sink is destroyed after
    uint32_t data_size;
  };
  // One byte per frame makes the data odd whenever the frame count is. After {5, 3} the pad
  // written by the first flush must be replaced by the sixth frame, or the data would shift by
  // one. A second flush with no new frames must not add another pad.
  const Case cases[] = {
      {"odd, flush then destroy", {5}, 5},
      {"odd, flush twice", {5, 0}, 5},
      {"odd then more frames overwrite the pad", {5, 3}, 8},
      {"odd, even, odd", {3, 2, 4}, 9},
      {"even", {6}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Float> values = sgltest::Noise(100, 11);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      sgltest::PlaybackSource source(master, 1, values);
      FileOutput sink(Name(".wav"), SampleType::ST_uchar, 1, FileType::FT_wav, 8000);
      ASSERT_TRUE(source.Output("out") >> sink.Input("in"));
      for (uint64_t frames : c.runs) {
        if (frames > 0) Sgl::Clock::Execute(master, frames);
        sink.Flush();
      }
    }
    Sgl::Clock::FreeClocks();
    const Bytes wav = sgltest::ReadFile(Name(".wav"));
    // Five data bytes are padded to six. The file is then 50 bytes, its RIFF size 42 with the pad
    // included, and its data size still 5.
    const uint32_t padded = c.data_size + c.data_size % 2;
    ASSERT_EQ(wav.size(), 44u + padded);
    EXPECT_EQ(U32At(wav, 40), c.data_size);
    EXPECT_EQ(U32At(wav, 4), 36u + padded);
    // Each data byte is compared with its encoded value, which would show a pad left standing
    // between two runs.
    for (uint32_t i = 0; i < c.data_size; ++i) {
      EXPECT_EQ(wav[44 + i], Sgl::codec::EncodeUchar(values[i])) << i;
    }
    if (padded != c.data_size) {
      EXPECT_EQ(wav.back(), 0u);
    }
    // Python's wave module and sox count the frames from the header.
    const std::vector<double> py =
        sgltest::RunOracle("sample_files.py", {}, {Absolute(Name(".wav")), "wav", "i1u", "1"});
    EXPECT_EQ(py[0], c.data_size);
    ASSERT_EQ(py.size(), 1u + c.data_size);
    // An optional check. If soxi is missing, the shell ends with a failure status or there is no
    // text, and the comparison is passed over.
    FILE* pipe = popen(("soxi -D -s '" + Name(".wav") + "' 2>/dev/null").c_str(), "r");
    if (pipe != nullptr) {
      char text[64] = {0};
      const bool got = std::fgets(text, sizeof text, pipe) != nullptr;
      if (pclose(pipe) == 0 && got) {
        EXPECT_EQ(std::strtoul(text, nullptr, 10), c.data_size);
      }
    }
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The two size fields have 32 bits. Once the data no longer fits they are set to 0xFFFFFFFF
// instead of wrapping round to a small and plausible number.
TEST_F(FileOutputTest, WavBeyondFourGibibytesIsReportedNotWrapped) {
  {
    FileOutput sink(Name(".wav"), SampleType::ST_short, 1, FileType::FT_wav, 8000);
    // Sparse: the file system keeps only the header and the last frames.
    ASSERT_TRUE(sink.SetOffset((int64_t{1} << 31) + 100, Sgl::e::OffsetMode::skip));
    Sgl::Float_vector frames{0.5f, -0.5f};
    EXPECT_EQ(sink.WriteSegmentFromBuffer(frames, 0), 4u);
    // Together with the destructor this brings the header up to date more than once, and still a
    // single error is expected.
    sink.Flush();
  }
  const std::string path = Name(".wav");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t head[44];
  // Only the header is read, as loading the whole file would take more than 4 GiB of memory.
  ASSERT_EQ(std::fread(head, 1, 44, f), 44u);
  std::fclose(f);
  // Removed at once, because its apparent size is over 4 GiB.
  std::remove(path.c_str());
  const Bytes header(head, head + 44);
  EXPECT_EQ(U32At(header, 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(header, 40), 0xFFFFFFFFu);
  EXPECT_TRUE(log_.HasError("Sgl::u::FileOutput::Flush", "beyond the 4 GiB")) << log_.Dump();
  EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();  // once, not at every update
}

// ---------------------------------------------------------------------------------------------
// Every sample type, read back by the file source and by NumPy / Python's wave module

struct TypeCase {
  const char* name;
  SampleType type;
  FileType container;
  unsigned lines;
  size_t frames;
  Float scale;                             // of the noise written
  const char* numpy;                       // stored numbers as NumPy reads them
  std::function<double(Float)> stored;     // writer rule, written out here
  std::function<Float(double)> read_back;  // the file source's reader rule (null: not decoded)
};

// Keeps v between lo and hi, both included, as the writer must do before it narrows to an integer.
double Clip(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Each case writes noise, has Python read the stored numbers, and then plays the same file through
// the file source. An error made alike by writer and reader would cancel out in the second step
// but shows in the first.
TEST_F(FileOutputTest, EverySampleTypeReadsBack) {
  const auto by_short = [](double s) { return static_cast<Float>(s) / 32768.0f; };
  const auto by_uchar = [](double b) { return (static_cast<Float>(b) - 128.0f) / 128.0f; };
  const auto as_bit = [](double b) { return b != 0 ? 1.0f : -1.0f; };
  // Multiplied in double, clipped, then cut toward zero: 1.0 gives 32768, which is clipped to
  // 32767, while -1.0 reaches -32768 exactly.
  const auto short_rule = [](Float x) { return std::trunc(Clip(32768.0 * x, -32768, 32767)); };
  // Scaled in single precision, as the writer does.
  const auto uchar_rule = [](Float x) {
    // 0.0 lands on 128. 1.0 gives 256 and is clipped to 255, and -1.0 gives 0.
    const Float scaled = 128.0f * x;
    const Float shifted = scaled + 128.0f;
    return std::trunc(Clip(shifted, 0, 255));
  };
  // Most frame counts exceed one segment of 8192, so the data is written in more than one piece.
  // Scales above 1.0 drive the integer types into clipping. The bit cases have 8197 * 3 = 24591
  // values, which is no multiple of 8, and the 9001 mono uchar frames give the .wav file an odd
  // data size.
  const TypeCase cases[] = {
      {"float raw", SampleType::ST_float, FileType::FT_raw, 2, 9000, 3.0f, "f4",
       [](Float x) { return x; }, [](double s) { return static_cast<Float>(s); }},
      {"scaled float raw", SampleType::ST_scaled_float, FileType::FT_raw, 1, 9000, 1.0f, "f4",
       [](Float x) { return 32768.0f * x; },
       [](double s) { return static_cast<Float>(s) / 32768.0f; }},
      {"uchar raw", SampleType::ST_uchar, FileType::FT_raw, 3, 9000, 1.5f, "i1u", uchar_rule,
       by_uchar},
      {"short raw", SampleType::ST_short, FileType::FT_raw, 2, 9000, 1.5f, "i2", short_rule,
       by_short},
      {"int raw", SampleType::ST_int, FileType::FT_raw, 2, 9000, 1.5f, "i4",
       [](Float x) {
         return std::trunc(
             Clip(static_cast<double>(2147483648.0f * x), -2147483648.0, 2147483647.0));
       },
       [](double s) { return static_cast<Float>(s); }},
      {"bit raw", SampleType::ST_bit, FileType::FT_raw, 3, 8197, 1.0f, "bit",
       [](Float x) { return x > 0 ? 1.0 : 0.0; }, as_bit},
      {"bit reversed raw", SampleType::ST_bit_reversed, FileType::FT_raw, 3, 8197, 1.0f,
       "bit_reversed", [](Float x) { return x > 0 ? 1.0 : 0.0; }, as_bit},
      {"bit text raw", SampleType::ST_bit_text, FileType::FT_raw, 1, 9000, 1.0f, "i1u",
       [](Float x) { return x > 0 ? 0x31 : 0x30; },
       [](double b) { return b == 0x30 ? -1.0f : 1.0f; }},
      {"tchar raw", SampleType::ST_tchar, FileType::FT_raw, 1, 9000, 300.0f, "i1u",
       [](Float x) { return std::trunc(Clip(x, 0, 255)); }, nullptr},
      {"float .flt", SampleType::ST_float, FileType::FT_flt, 2, 9000, 1.0f, "f4",
       [](Float x) { return x; }, [](double s) { return static_cast<Float>(s); }},
      {"uchar .flt", SampleType::ST_uchar, FileType::FT_flt, 1, 9000, 1.0f, "i1u", uchar_rule,
       by_uchar},
      {"short .flt", SampleType::ST_short, FileType::FT_flt, 2, 9000, 1.0f, "i2", short_rule,
       by_short},
      {"short unscaled .flt", SampleType::ST_short, FileType::FT_flt_no_scaling, 2, 9000, 40000.0f,
       "i2", [](Float x) { return std::trunc(Clip(x, -32768, 32767)); }, by_short},
      {"uchar unscaled .flt", SampleType::ST_uchar, FileType::FT_flt_no_scaling, 1, 9000, 300.0f,
       "i1u", [](Float x) { return std::trunc(Clip(x, 0, 255)); }, by_uchar},
      {"int unscaled .flt", SampleType::ST_int, FileType::FT_flt_no_scaling, 1, 9000, 1.0e6f, "i4",
       [](Float x) { return std::trunc(static_cast<double>(x)); },
       [](double s) { return static_cast<Float>(s); }},
      {"short .wav", SampleType::ST_short, FileType::FT_wav, 2, 9001, 1.2f, "i2", short_rule,
       by_short},
      {"uchar .wav", SampleType::ST_uchar, FileType::FT_wav, 1, 9001, 1.2f, "i1u", uchar_rule,
       by_uchar},
      {"scaled float .wav", SampleType::ST_scaled_float, FileType::FT_wav, 2, 9001, 1.0f, "f4",
       [](Float x) { return 32768.0f * x; },
       [](double s) { return static_cast<Float>(s) / 32768.0f; }},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ext = c.container == FileType::FT_wav
                                ? ".wav"
                                : (c.container == FileType::FT_raw ? ".raw" : ".flt");
    const std::string path = Name(ext);
    std::vector<Float> values =
        sgltest::Noise(c.frames * c.lines, static_cast<uint32_t>(c.frames + c.lines));
    // Spreads the noise over the range the case needs, for example up to unscaled short values.
    for (Float& v : values) v *= c.scale;
    values[0] = 0.0f;  // 0.0 gives a clear bit, the middle byte, 0
    if (values.size() > 4) {
      // Fixed edge values: both ends of the scaled range and 1.0, so the limits are tested
      // whatever the noise holds.
      values[1] = c.scale;
      values[2] = -c.scale;
      values[3] = 1.0f;
    }
    WriteThrough(c.lines, values, [&] {
      return std::make_unique<FileOutput>(path, c.type, c.lines, c.container, 22050);
    });
    const size_t count = values.size();

    const char* container =
        c.container == FileType::FT_wav ? "wav" : (c.container == FileType::FT_raw ? "raw" : "flt");
    // The first element is reserved for the frame count, which is checked for .wav files. The
    // stored numbers start at index 1.
    const std::vector<double> py = sgltest::RunOracle(
        "sample_files.py", {}, {Absolute(path), container, c.numpy, std::to_string(c.lines)});
    ASSERT_GE(py.size(), 1 + count);
    if (c.container == FileType::FT_wav) {
      EXPECT_EQ(py[0], static_cast<double>(c.frames));
    }
    for (size_t i = 0; i < count; ++i) {
      // Equality, not nearness: the stored number must follow from the input by the rule alone.
      ASSERT_EQ(py[1 + i], c.stored(values[i])) << i << " of " << values[i];
    }
    // Whole bytes only; bits after the stream are clear.
    for (size_t i = 1 + count; i < py.size(); ++i) {
      ASSERT_EQ(py[i], 0.0) << i;
    }
    // Packed bits come back as whole bytes, so 24591 values are reported as 24592, the last one
    // being a clear filler bit. The other types return exactly the values written.
    EXPECT_EQ(py.size() - 1,
              (c.numpy == std::string("bit") || c.numpy == std::string("bit_reversed"))
                  ? (count + 7) / 8 * 8
                  : count);

    // ST_tchar has no reader rule, so the playback half is left out for it.
    if (!c.read_back) continue;
    // The absence of scaling matters only while writing. The file itself is a plain .flt file, and
    // its shorts are divided by 32768 on reading all the same.
    const FileType read_as =
        c.container == FileType::FT_flt_no_scaling ? FileType::FT_flt : c.container;
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    // Declared outside the scope, so the source can be destroyed before the clocks are freed while
    // its output is kept.
    std::vector<Float> got;
    {
      Sgl::u::FileInput source(master, path, c.lines, c.type, read_as);
      got = sgltest::Play(source, master, c.lines, c.frames);
    }
    Sgl::Clock::FreeClocks();
    ASSERT_EQ(got.size(), count);
    for (size_t i = 0; i < count; ++i) {
      // The expectation passes through both rules, so the loss made by storing is already in it
      // and the comparison can be exact.
      ASSERT_EQ(got[i], c.read_back(c.stored(values[i]))) << i;
    }
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(FileOutputTest, SoxReadsTheWavFiles) {
  // The tool is optional, so the test is skipped, not failed, where it cannot be run.
  bool have_sox = std::system("sox --version >/dev/null 2>&1") == 0;
  if (!have_sox) GTEST_SKIP() << "sox is not installed (scripts/setup.sh installs it)";
  struct Case {
    SampleType type;
    unsigned lines;
    const char* format;
  };
  for (const Case& c : {Case{SampleType::ST_short, 2, "-e signed-integer -b 16"},
                        Case{SampleType::ST_uchar, 1, "-e unsigned-integer -b 8"}}) {
    SCOPED_TRACE(c.format);
    // An odd count, so the mono 8-bit file has an odd data size and carries a pad byte.
    const size_t frames = 12345;
    const std::vector<Float> values = sgltest::Noise(frames * c.lines, 77);
    WriteThrough(c.lines, values, [&] {
      return std::make_unique<FileOutput>(Name(".wav"), c.type, c.lines, FileType::FT_wav, 16000);
    });
    // The -D option turns dithering off, without which the samples might be altered, and -L asks
    // for the same low-byte-first order as the .wav data.
    const std::string command =
        "sox -D '" + Name(".wav") + "' -t raw " + c.format + " -L '" + Name(".raw") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes wav = sgltest::ReadFile(Name(".wav"));
    // Cut by the size in the header and not by the end of the file, which keeps the pad byte out
    // of the comparison.
    const Bytes data(wav.begin() + 44, wav.begin() + 44 + U32At(wav, 40));
    EXPECT_EQ(data.size(), frames * c.lines * (c.type == SampleType::ST_short ? 2 : 1));
    EXPECT_EQ(sgltest::ReadFile(Name(".raw")), data);
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// ---------------------------------------------------------------------------------------------
// Refusals, reported types, constants, rates and positions

TEST_F(FileOutputTest, TypesAContainerCannotNameAreReported) {
  struct Case {
    const char* name;
    SampleType type;
    FileType container;
    // Pairs of log source and exact message, in the order in which they are expected.
    std::vector<std::pair<std::string, std::string>> errors;
    size_t header_bytes;
    uint16_t flt_code;  // for .flt files
    uint16_t wav_bits;  // for .wav files
    // 0 leaves the file size unchecked, as for bits, where a frame is less than a byte.
    size_t bytes_per_frame;
  };
  // An unsupported type is written all the same, only the header cannot name it: .flt gets the
  // code 0xFFFF, and .wav still states 32 bits. ST_double and ST_none have no writer and become
  // ST_short, so their frames take 2 bytes.
  const Case cases[] = {
      {"tchar in .flt",
       SampleType::ST_tchar,
       FileType::FT_flt,
       {{"Sgl::u::FileOutput", "*.flt: unsupported sample type"}},
       8,
       0xFFFF,
       0,
       1},
      {"bits in .flt",
       SampleType::ST_bit,
       FileType::FT_flt,
       {{"Sgl::u::FileOutput", "*.flt: unsupported sample type"}},
       8,
       0xFFFF,
       0,
       0},
      {"int in .wav",
       SampleType::ST_int,
       FileType::FT_wav,
       {{"Sgl::u::FileOutput", "*.wav: unsupported sample type"}},
       44,
       0,
       32,
       4},
      {"double falls back to short",
       SampleType::ST_double,
       FileType::FT_raw,
       {{"Sgl::u::FileOutput::GetSampleSize",
         "Unsupported data type changing to Sgl::e::SampleType::ST_short"},
        {"Sgl::u::FileOutput", "Unsupported data type changing to Sgl::e::SampleType::ST_short"}},
       0,
       0,
       0,
       2},
      {"none falls back to short",
       SampleType::ST_none,
       FileType::FT_flt,
       {{"Sgl::u::FileOutput", "Unsupported data type changing to Sgl::e::SampleType::ST_short"}},
       8,
       2,
       0,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log so that the entries compared by index below start with this case.
    log_.clear();
    const std::vector<Float> values{0.5f, -0.25f, 1.0f, 0.75f};
    WriteThrough(1, values, [&] {
      return std::make_unique<FileOutput>(Name(".out"), c.type, 1, c.container, 8000);
    });
    ASSERT_EQ(log_.ErrorCount(), c.errors.size()) << log_.Dump();
    for (size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(log_.lines()[i].source, c.errors[i].first);
      EXPECT_EQ(log_.lines()[i].message, c.errors[i].second);
    }
    const Bytes file = sgltest::ReadFile(Name(".out"));
    if (c.container == FileType::FT_flt) {
      // The type code sits behind the version byte, in bytes 1 and 2.
      EXPECT_EQ(U16At(file, 1), c.flt_code);
    }
    if (c.container == FileType::FT_wav) {
      EXPECT_EQ(U16At(file, 34), c.wav_bits);
    }
    if (c.bytes_per_frame > 0) {
      // Four frames were written behind the header.
      EXPECT_EQ(file.size(), c.header_bytes + 4 * c.bytes_per_frame);
    }
    if (c.type == SampleType::ST_double) {
      // Shows that the fallback also applies to the data: the first two bytes are 0.5 encoded as a
      // short.
      EXPECT_EQ(U16At(file, 0), static_cast<uint16_t>(Sgl::codec::EncodeShort(0.5f)));
    }
  }
}

TEST_F(FileOutputTest, ChannelCountsBeyondAFltHeaderAreReported) {
  { FileOutput sink(Name(".flt"), SampleType::ST_float, 300, FileType::FT_flt, 8000); }
  EXPECT_TRUE(log_.HasError("Sgl::u::FileOutput::Open", "NoOfChannels to large (> UCHAR_MAX)"));
  // The channel count has a single byte at position 3, so 300 is stored as its maximum of 255.
  EXPECT_EQ(sgltest::ReadFile(Name(".flt"))[3], 255u);
}

// A sink without a file still accepts its connection and takes its frames, and the failure is
// logged once, not for each frame.
TEST_F(FileOutputTest, UncreatableFileIsReportedAndInputDiscarded) {
  WriteThrough(1, {1.0f, 2.0f}, [&] {
    return std::make_unique<FileOutput>("no_such_dir/out.raw", SampleType::ST_short, 1,
                                        FileType::FT_raw, 8000);
  });
  ASSERT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  EXPECT_TRUE(log_.HasError("Sgl::u::FileOutput",
                            "Block <FileOutput> failed to create file \"no_such_dir/out.raw\""));
}

TEST_F(FileOutputTest, WriteErrorsAreReported) {
  // /dev/full can be opened, but writing to it fails for lack of space. 8192 frames fill a
  // segment, so a write is tried while the clock is still running.
  WriteThrough(1, sgltest::Noise(8192, 1), [&] {
    return std::make_unique<FileOutput>("/dev/full", SampleType::ST_short, 1, FileType::FT_raw,
                                        8000);
  });
  EXPECT_TRUE(log_.HasError("Sgl::u::FileOutput", "writing to the file failed")) << log_.Dump();
  log_.clear();
  EXPECT_FALSE(Sgl::f::SaveVector("/dev/full", Sgl::Float_vector(5000, 1.0f), 8000));
  EXPECT_TRUE(log_.HasError("Sgl::f::SaveVector", "Writing \"/dev/full\" failed")) << log_.Dump();
  log_.clear();
  // The counterpart: a file that can be written returns true and logs no error.
  EXPECT_TRUE(Sgl::f::SaveVector(Name(".flt"), Sgl::Float_vector{1.0f, 2.0f}, 8000));
  EXPECT_EQ(log_.ErrorCount(), 0u);
}

// A write that stdio took but could not flush is reported as lost, not as written.
TEST_F(FileOutputTest, FailedWriteSaysTheBytesAreLost) {
  { FileOutput sink("/dev/full", SampleType::ST_short, 2, FileType::FT_wav, 8000); }
  // No frame was played, so the 44 bytes are the .wav header alone. The reason in brackets is the
  // system's text for a full device.
  EXPECT_TRUE(log_.HasError("Sgl::u::FileOutput",
                            "Block <FileOutput>: writing to the file failed, 44 bytes lost (" +
                                std::string(std::strerror(ENOSPC)) + ")"))
      << log_.Dump();
  EXPECT_FALSE(log_.HasError("Sgl::u::FileOutput", "bytes written")) << log_.Dump();
}

TEST_F(FileOutputTest, ConstantLinesFillEveryFrame) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    sgltest::PlaybackSource source(master, 1, Counting(4, 1));
    FileOutput sink(Name(".raw"), SampleType::ST_float, 3, FileType::FT_raw, 8000);
    ASSERT_TRUE(sink.SetConstInput("in2", 0.25f));
    ASSERT_TRUE(source.Output("out") >> sink.Input("in1"));
    ASSERT_TRUE(sink.SetConstInput("in3", -2.0f));
    Sgl::Clock::Execute(master, 4);
  }
  EXPECT_EQ(FloatsOf(sgltest::ReadFile(Name(".raw"))),
            (std::vector<Float>{1, 0.25f, -2, 2, 0.25f, -2, 3, 0.25f, -2, 4, 0.25f, -2}));
}

TEST_F(FileOutputTest, PortsRateAndSizes) {
  struct Case {
    unsigned channels;
    std::vector<std::pair<const char*, std::vector<unsigned>>> ports;
    bool has_im;
  };
  // A channel count of 0 is treated as 1. "in" covers all lines, numbered names count from 1, and
  // "in.im" needs at least two lines.
  const Case cases[] = {
      {0, {{"in", {0}}, {"in.re", {0}}, {"in1", {0}}}, false},
      {1, {{"in", {0}}, {"in.re", {0}}, {"in1", {0}}}, false},
      {2, {{"in", {0, 1}}, {"in.re", {0}}, {"in.im", {1}}, {"in1", {0}}, {"in2", {1}}}, true},
      {3,
       {{"in", {0, 1, 2}},
        {"in.re", {0}},
        {"in.im", {1}},
        {"in1", {0}},
        {"in2", {1}},
        {"in3", {2}}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    FileOutput sink(Name(".raw"), SampleType::ST_short, c.channels, FileType::FT_raw, 8000);
    EXPECT_EQ(sink.GetNoOfInputs(), c.channels == 0 ? 1u : c.channels);
    EXPECT_EQ(sink.GetNoOfOutputs(), 0u);
    for (const auto& p : c.ports) {
      EXPECT_EQ(sink.Input(p.first).Inputs, p.second) << p.first;
    }
    // A sink is no file source, so the conversion gives null.
    EXPECT_EQ(sink.Convert2File(), nullptr);
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  FileOutput sink(Name(".raw"), SampleType::ST_short, 2, FileType::FT_raw, 8000);
  EXPECT_EQ(sink.GetSamplingRate(), 0u);
  sink.ReOpen(Name("_2.raw"), SampleType::ST_short, FileType::FT_raw, 44100);
  // The new rate can be read right after the request, before a frame has passed.
  EXPECT_EQ(sink.GetSamplingRate(), 44100u);
  EXPECT_EQ(sink.GetBytesRead(), 0u);
  // Bits for a whole frame: 2 lines of 32.
  EXPECT_EQ(sink.GetSampleSize(SampleType::ST_int), 64u);
  EXPECT_EQ(sink.GetSampleSize(SampleType::ST_bit), 2u);
  // Three frames of 4 bytes. With 0 the size is that of a whole segment, 8192 frames.
  EXPECT_EQ(sink.GetRawBufferSize(3), 12u);
  EXPECT_EQ(sink.GetRawBufferSize(0), 8192u * 4);
}

// Ten frames of 4 bytes put the next write at byte 40, so after one more frame the file is 44
// bytes long. The two refused calls in between must not move that position.
TEST_F(FileOutputTest, SetOffsetCountsFramesFromTheFileStart) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    sgltest::PlaybackSource source(master, 2, Counting(3, 2));
    FileOutput sink(Name(".raw"), SampleType::ST_short, 2, FileType::FT_raw, 8000);
    ASSERT_TRUE(source.Output("out") >> sink.Input("in"));
    EXPECT_TRUE(sink.SetOffset(10, Sgl::e::OffsetMode::skip));
    EXPECT_FALSE(sink.SetOffset(-1, Sgl::e::OffsetMode::skip));  // no such position
    // A negative offset is refused without a message, so the log must still be empty here, before
    // the unsupported mode adds an error.
    EXPECT_EQ(log_.ErrorCount(), 0u);
    EXPECT_FALSE(sink.SetOffset(2, Sgl::e::OffsetMode::standard));
    EXPECT_TRUE(log_.HasError("Sgl::u::FileOutput:: SetOffset", "The mode is unsuported"));
    Sgl::Clock::Execute(master, 1);
  }
  const Bytes file = sgltest::ReadFile(Name(".raw"));
  ASSERT_EQ(file.size(), 44u);
  // The frame holds 1.0, which scales to 32768 and is clipped to 32767.
  EXPECT_EQ(U16At(file, 40), 32767u);
  FileOutput unnamed(static_cast<unsigned char>(1));
  EXPECT_FALSE(unnamed.SetOffset(0, Sgl::e::OffsetMode::skip));
}

TEST_F(FileOutputTest, WholeBufferWrites) {
  const char* const source = "Sgl::u::FileOutput::WriteSegmentToBuffer";
  struct Case {
    const char* name;
    SampleType type;
    FileType container;
    size_t values;
    int skip;
    // Bytes written from the buffer, without the frame that was pending. A refusal gives 0.
    uint64_t result;
    const char* error;  // part of the message, or null
  };
  // Only whole frames of two values are written, so of seven floats the last is dropped and one
  // lone value writes nothing. With a skip of 1 every second value is taken: three values allow
  // one frame, from indices 0 and 2, but six count as three frames and would need index 10.
  const Case cases[] = {
      {"float", SampleType::ST_float, FileType::FT_raw, 7, 0, 24, nullptr},  // 3 frames of 2 lines
      {"short", SampleType::ST_short, FileType::FT_raw, 6, 0, 12, nullptr},
      {"unscaled short", SampleType::ST_short, FileType::FT_flt_no_scaling, 6, 0, 12, nullptr},
      {"one frame with a skip", SampleType::ST_short, FileType::FT_raw, 3, 1, 4, nullptr},
      {"one value", SampleType::ST_short, FileType::FT_raw, 1, 0, 0, nullptr},
      {"int refused", SampleType::ST_int, FileType::FT_raw, 6, 0, 0,
       "Unsupported file sample type - write aborted"},
      {"negative skip", SampleType::ST_short, FileType::FT_raw, 6, -1, 0,
       "must not be negative - write aborted"},
      {"skip past the buffer", SampleType::ST_short, FileType::FT_raw, 6, 1, 0,
       "beyond the buffer of 6 values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    Sgl::Float_vector buffer(c.values);
    // Steps of 0.125 scale to exact shorts. The unscaled case adds 100, since values below 1 would
    // all be cut to 0.
    for (size_t i = 0; i < c.values; ++i)
      buffer[i] = 0.125f * static_cast<Float>(i) + (c.container == FileType::FT_raw ? 0 : 100);
    Bytes file;
    {
      Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
      sgltest::PlaybackSource feed(master, 2, {0.5f, 0.5f});
      FileOutput sink(Name(".out"), c.type, 2, c.container, 8000);
      ASSERT_TRUE(feed.Output("out") >> sink.Input("in"));
      Sgl::Clock::Execute(master, 1);  // one frame pending: written first
      EXPECT_EQ(sink.WriteSegmentFromBuffer(buffer, c.skip), c.result);
      // Read while the sink still exists, so the bytes must have reached the file through the call
      // itself and not through the destructor.
      file = sgltest::ReadFile(Name(".out"));
      Sgl::Clock::FreeClocks();
    }
    const size_t header = c.container == FileType::FT_raw ? 0 : 8;
    const size_t frame = Sgl::codec::SampleBits(c.type) / 8 * 2;
    // The pending frame is counted in the refused cases too, so it is written even when the buffer
    // is not.
    EXPECT_EQ(file.size(), header + frame + c.result);
    if (c.error != nullptr) {
      EXPECT_TRUE(log_.HasError(source, c.error)) << log_.Dump();
    } else {
      EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
    }
    if (c.result == 0 || c.type == SampleType::ST_int) continue;
    const size_t width = frame / 2;
    for (size_t i = 0; i < c.result / width; ++i) {
      // The skip applies between single values, not between frames, hence the step of skip + 1.
      const Float x = buffer[i * (c.skip + 1)];
      const size_t at = header + frame + i * width;
      if (c.type == SampleType::ST_float) {
        EXPECT_EQ(FloatsOf(Bytes(file.begin() + at, file.begin() + at + 4))[0], x);
      }
      if (c.type == SampleType::ST_short) {
        EXPECT_EQ(static_cast<int16_t>(U16At(file, at)),
                  c.container == FileType::FT_raw ? static_cast<int16_t>(std::trunc(32768.0 * x))
                                                  : static_cast<int16_t>(std::trunc(x)));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Discarding sink

TEST_F(FileOutputTest, VacuumPortsAndSilence) {
  struct Case {
    bool complex;
    unsigned count;
    unsigned lines;
    std::vector<std::pair<const char*, std::vector<unsigned>>> ports;
    std::vector<const char*> absent;
  };
  // "in.re" and "in.im" without a number exist only where there is a single input, as otherwise it
  // would not be clear which one is meant. With no inputs at all "in" is still there, with an
  // empty list of lines.
  const Case cases[] = {
      {false,
       3,
       3,
       {{"in1", {0}}, {"in1.re", {0}}, {"in2", {1}}, {"in3.re", {2}}, {"in", {0, 1, 2}}},
       {"in.re"}},
      {false, 1, 1, {{"in.re", {0}}, {"in1", {0}}, {"in1.re", {0}}, {"in", {0}}}, {"in.im"}},
      {true,
       2,
       4,
       {{"in1", {0, 1}},
        {"in1.re", {0}},
        {"in1.im", {1}},
        {"in2", {2, 3}},
        {"in2.re", {2}},
        {"in2.im", {3}},
        {"in", {0, 1, 2, 3}}},
       {"in.re"}},
      {true, 1, 2, {{"in.re", {0}}, {"in.im", {1}}, {"in1", {0, 1}}, {"in", {0, 1}}}, {}},
      {false, 0, 0, {{"in", {}}}, {"in1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Sgl::u::Vacuum vacuum(c.complex, c.count);
    EXPECT_EQ(vacuum.GetName(), "Vacuum");
    EXPECT_EQ(vacuum.GetNoOfInputs(), c.lines);
    for (const auto& p : c.ports) {
      EXPECT_EQ(vacuum.Input(p.first).Inputs, p.second) << p.first;
    }
    log_.clear();
    for (const char* name : c.absent) {
      // An unknown name gives a port without lines, so the caller gets something to test and not a
      // failure.
      EXPECT_TRUE(vacuum.Input(name).Inputs.empty()) << name;
    }
  }
  log_.clear();
  Sgl::u::Vacuum real(2);
  // A constant has no use in a sink that drops its input, and the call is refused. The log is
  // cleared next, so that only the run below can fill it.
  EXPECT_FALSE(real.SetConstInput("in1", 1.0f));
  log_.clear();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 2, sgltest::Noise(2000, 4));
  ASSERT_TRUE(source.Output("out") >> real.Input("in"));
  Sgl::Clock::Execute(master, 1000);
  // No line of any kind may be logged, not just no error, while 1000 frames are dropped.
  EXPECT_TRUE(log_.lines().empty()) << log_.Dump();
}

}  // namespace
