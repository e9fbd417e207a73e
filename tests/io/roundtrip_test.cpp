// Round trips against independent tools: files written by Python's wave module and by sox are
// read back by the file and wave sources; files written with the library's header record and
// encoders are read back by them.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "io/encodings.h"
#include "io_test_util.h"

namespace {

using Sgl::e::FileType;
using Sgl::e::SampleType;
using sgltest::Bytes;
using sgltest::IoTest;

// Wraps the text in single quotes for a POSIX shell, where nothing but another single quote is
// special. An embedded quote therefore closes the string, adds an escaped quote and reopens it:
// it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a command built from fixed words and quoted paths; its standard output.
std::string RunCommand(const std::string& command, bool& ok) {
  // When popen fails, ok is false and the result is empty. Otherwise the pipe is read to its end
  // before pclose, so a command with long output can't block on a full pipe.
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ok = pipe != nullptr;
  if (!ok) return output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // pclose returns the wait status of the shell, so ok means that the command ran and exited with
  // 0. A program that can't be found also gives a nonzero status.
  ok = pclose(pipe) == 0;
  return output;
}

// Gives only the start of a command line. Callers append the action, write or read, and its
// arguments, and must quote each path themselves.
std::string Python() {
  return Quote(SGL_PYTHON) + " " + Quote(std::string(SGL_ORACLE_DIR) + "/wave_io.py");
}

bool HaveSox() {
  bool ok;
  RunCommand("sox --version >/dev/null 2>&1", ok);
  return ok;
}

// The cast drops the fraction towards zero before the offset is added, so taking the offset away
// again gives the scaled integer exactly. With scale 127 and offset 128, 0.5 becomes 63 + 128 =
// 191.
std::vector<int> Ints(const std::vector<Sgl::Float>& noise, int scale, int offset) {
  std::vector<int> v;
  for (Sgl::Float x : noise) v.push_back(static_cast<int>(x * scale) + offset);
  return v;
}

// Each call creates a master clock of its own and frees the clocks before returning, so several
// reads can follow one another within one test.
std::vector<Sgl::Float> ReadWithWaveInput(const std::string& path, unsigned lines, size_t frames) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput source(master, path, "", lines);
  std::vector<Sgl::Float> got = sgltest::Play(source, master, lines, frames);
  Sgl::Clock::FreeClocks();
  return got;
}

// The source isn't told the expected number of lines; its own output count is compared with it.
// The check is an EXPECT because the ASSERT macros can't be used in a function that returns a
// value.
std::vector<Sgl::Float> ReadWithFileInput(const std::string& path, unsigned lines, size_t frames) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, path, 0, SampleType::ST_none, FileType::FT_wav);
  EXPECT_EQ(source.GetNoOfOutputs(), lines);
  std::vector<Sgl::Float> got = sgltest::Play(source, master, lines, frames);
  Sgl::Clock::FreeClocks();
  return got;
}

// Adds nothing to IoTest, but its name becomes part of each file name: Name(".wav") starts with
// RoundTrip_ and the test's name, so the tests don't overwrite each other's files.
class RoundTrip : public IoTest {};

TEST_F(RoundTrip, FilesWrittenByPythonsWaveModule) {
  struct Case {
    unsigned channels, width, rate;
    int scale, offset;
    float divisor;
  };
  // Scale and offset turn noise into the integers stored in the file, and offset and divisor turn
  // them back. The 8-bit case needs the offset of 128 because 8-bit .wav samples are unsigned.
  for (const Case& c :
       {Case{2, 2, 44100, 32767, 0, 32768.0f}, Case{1, 1, 8000, 127, 128, 128.0f}}) {
    SCOPED_TRACE(c.width);
    const size_t frames = 20000;  // more than two segments
    const std::vector<int> samples =
        Ints(sgltest::Noise(frames * c.channels, c.width), c.scale, c.offset);
    {
      // The text file holds one integer per line, with the channels interleaved. The enclosing
      // block closes the stream, and so flushes it, before Python opens the file.
      std::ofstream text(Name(".txt"));
      for (int v : samples) text << v << '\n';
    }
    bool ok;
    RunCommand(Python() + " write " + Quote(Name(".wav")) + " " + std::to_string(c.channels) + " " +
                   std::to_string(c.width) + " " + std::to_string(c.rate) + " " +
                   Quote(Name(".txt")),
               ok);
    ASSERT_TRUE(ok);
    // After the data the wave source emits 0.0; the file source the decoding of zero bytes.
    const std::pair<std::vector<Sgl::Float>, Sgl::Float> reads[] = {
        {ReadWithWaveInput(Name(".wav"), c.channels, frames + 5), 0.0f},
        {ReadWithFileInput(Name(".wav"), c.channels, frames + 5), c.width == 1 ? -1.0f : 0.0f}};
    // Both readers run five frames past the data, so each result has a tail. The file source
    // decodes a zero byte of an 8-bit file as (0 - 128) / 128 = -1.0, hence its different tail
    // value.
    for (const auto& read : reads) {
      const std::vector<Sgl::Float>& got = read.first;
      ASSERT_EQ(got.size(), (frames + 5) * c.channels);
      // The expected value is computed from the stored integer, not from the noise, so the
      // truncation in Ints doesn't count as an error. A stored 191 must read back as exactly 63 /
      // 128.
      for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(got[i], static_cast<float>(samples[i] - c.offset) / c.divisor) << i;
      for (size_t i = samples.size(); i < got.size(); ++i) ASSERT_EQ(got[i], read.second) << i;
    }
    Sgl::T_WAVEchunk params;
    ASSERT_TRUE(Sgl::f::GetWAVEfileParams(Name(".wav"), "", &params));
    EXPECT_EQ(params.nSamplesPerSec, c.rate);
    EXPECT_EQ(params.nChannels, c.channels);
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// A file written with the header record and the encoders, read by Python's wave module.
TEST_F(RoundTrip, FilesWrittenByTheLibraryReadByPython) {
  for (unsigned channels : {1u, 2u}) {
    const std::vector<Sgl::Float> values = sgltest::Noise(3001 * channels, 5 + channels);
    Bytes data(values.size() * 2);
    Sgl::codec::EncodeSamples(SampleType::ST_short, true, values.data(), values.size(), 1,
                              data.data());
    // The handle stays open through all header calls: the header goes out first, then the samples,
    // and UpdateHeader runs once the data is in the file and before fclose.
    FILE* f = std::fopen(Name(".wav").c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    Sgl::T_WAVEchunk header;
    header.PrepareHeader(22050, static_cast<uint16_t>(channels), 16);
    header.WriteHeader(f);
    std::fwrite(data.data(), 1, data.size(), f);
    header.UpdateHeader(f);
    std::fclose(f);
    bool ok;
    std::istringstream out(RunCommand(Python() + " read " + Quote(Name(".wav")), ok));
    ASSERT_TRUE(ok);
    unsigned ch, width, rate, frames;
    // The script's output begins with channels, sample width in bytes, rate and frame count; the
    // interleaved samples follow as integers.
    out >> ch >> width >> rate >> frames;
    EXPECT_EQ(ch, channels);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(rate, 22050u);
    ASSERT_EQ(frames, 3001u);
    for (size_t i = 0; i < values.size(); ++i) {
      int v;
      ASSERT_TRUE(out >> v);
      // The file was filled by the bulk encoder, while the expected value comes from the
      // single-sample one, so the two must agree as well. Output that ends early stops the test at
      // the extraction above.
      ASSERT_EQ(v, Sgl::codec::EncodeShort(values[i])) << i;
    }
  }
}

TEST_F(RoundTrip, FilesConvertedBySox) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed (scripts/setup.sh installs it)";
  struct Case {
    const char* sox_format;
    unsigned channels;
    SampleType type;
  };
  for (const Case& c : {Case{"-e signed-integer -b 16", 2, SampleType::ST_short},
                        Case{"-e unsigned-integer -b 8", 1, SampleType::ST_uchar}}) {
    SCOPED_TRACE(c.sox_format);
    const size_t frames = 9000;
    const std::vector<Sgl::Float> values = sgltest::Noise(frames * c.channels, c.channels);
    Bytes raw(Sgl::codec::BytesFor(c.type, values.size()));
    Sgl::codec::EncodeSamples(c.type, true, values.data(), values.size(), 1, raw.data());
    sgltest::WriteFile(Name(".raw"), raw);
    // This describes the raw side in both directions. It stands before the input file in the first
    // command and before the output file in the second. -L makes the raw data little-endian, and
    // -D in the commands turns off dithering, which could alter samples.
    const std::string format = std::string(" -t raw -r 16000 ") + c.sox_format + " -c " +
                               std::to_string(c.channels) + " -L ";
    bool ok;
    // Raw to .wav by sox: our readers must give back the raw file's decoding.
    RunCommand("sox -D" + format + Quote(Name(".raw")) + " " + Quote(Name(".wav")) + " 2>&1", ok);
    ASSERT_TRUE(ok);
    std::vector<Sgl::Float> expected(values.size());
    Sgl::codec::DecodeFrames(c.type, raw.data(), frames, c.channels, expected.data(), c.channels,
                             c.channels);
    // Both reads finish before the loop body runs. The vectors are compared whole, so their length
    // must be frames times channels and each value must match exactly.
    for (const auto& got : {ReadWithWaveInput(Name(".wav"), c.channels, frames),
                            ReadWithFileInput(Name(".wav"), c.channels, frames)})
      ASSERT_EQ(got, expected);
    Sgl::T_WAVEchunk params;
    ASSERT_TRUE(Sgl::f::GetWAVEfileParams(Name(".wav"), "", &params));
    EXPECT_EQ(params.nSamplesPerSec, 16000u);

    // Our .wav writer to raw by sox: the bytes must be the encoded samples.
    FILE* f = std::fopen(Name("_ours.wav").c_str(), "w+b");
    Sgl::T_WAVEchunk header;
    // The header must declare the layout that raw already has: 16 bits for ST_short and 8 for the
    // other type in the list. A new type needs its own width here.
    header.PrepareHeader(16000, static_cast<uint16_t>(c.channels),
                         c.type == SampleType::ST_short ? 16 : 8);
    header.WriteHeader(f);
    std::fwrite(raw.data(), 1, raw.size(), f);
    header.UpdateHeader(f);
    std::fclose(f);
    RunCommand("sox -D " + Quote(Name("_ours.wav")) + format + Quote(Name("_back.raw")) + " 2>&1",
               ok);
    ASSERT_TRUE(ok);
    // Comparing the whole byte vectors also checks the length, so a header that declared too much
    // or too little data would show here too.
    EXPECT_EQ(sgltest::ReadFile(Name("_back.raw")), raw);
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

}  // namespace
