// The generator's wave files, read back with Python's wave module: header and content agree with
// what it records in fixtures.txt, and two runs give the same bytes.
#include "example_env.h"
#include "oracle.h"

#include <cctype>
#include <cmath>

namespace sgltest {
namespace {

struct WaveCase {
  const char* path;
  double rate;
  double frames;
  std::vector<double> tones;  // Hz, ascending
  double rms;                 // of the content, full scale 1
};

class FixturesTest : public ExampleTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(FixturesTest, HeaderAndContentMatchTheRecord) {
  const WaveCase& c = GetParam();
  const std::vector<double> info =
      sgltest::RunOracle("wave_info.py", {}, {Path(c.path), std::to_string(c.tones.size())});
  ASSERT_EQ(info.size(), 5 + c.tones.size());
  EXPECT_EQ(info[0], 1.0);
  EXPECT_EQ(info[1], 2.0);
  EXPECT_EQ(info[2], c.rate);
  EXPECT_EQ(info[3], c.frames);
  EXPECT_NEAR(info[4], c.rms, 0.01);
  for (size_t k = 0; k < c.tones.size(); ++k) EXPECT_NEAR(info[5 + k], c.tones[k], 2.0) << k;

  const std::string record =
      std::string(c.path) + " rate=" + std::to_string(static_cast<long>(c.rate)) +
      " channels=1 bits=16 frames=" + std::to_string(static_cast<long>(c.frames));
  bool listed = false;
  for (const std::string& line : ReadLines("fixtures.txt"))
    listed = listed || line.rfind(record + " ", 0) == 0;
  EXPECT_TRUE(listed) << record;
}

// RMS: a 0.5 sine burst on 1600 of every 8000 samples; a 0.5 sine; two sines 0.3 and 0.2.
INSTANTIATE_TEST_SUITE_P(
    Waves, FixturesTest,
    ::testing::Values(
        WaveCase{"waves/test.wav", 16000, 96000, {440.0}, 0.5 / std::sqrt(2.0) * std::sqrt(0.2)},
        WaveCase{"waves/test2.wav", 48000, 270000, {300.0}, 0.5 / std::sqrt(2.0)},
        WaveCase{"test.wav", 8000, 20000, {350.0, 1200.0}, std::sqrt((0.09 + 0.04) / 2.0)},
        WaveCase{"test_new.wav", 44100, 66150, {200.0}, 0.5 / std::sqrt(2.0)}),
    [](const ::testing::TestParamInfo<WaveCase>& info) {
      std::string name = info.param.path;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

std::string Bytes(const std::string& path) { return ReadAll(path); }

// The first example's input: headerless floats of a 0.5 cosine, read with NumPy.
TEST_F(ExampleTest, RawFloatInputIsACosine) {
  const std::vector<double> stored =
      sgltest::RunOracle("sample_files.py", {}, {Path("SglElib.wav"), "raw", "f4", "1"});
  ASSERT_EQ(stored.size(), 1 + 120000u);
  // The oscillator accumulates its phase in single precision, so it drifts slowly: the start
  // closely, the rest by amplitude and a loose phase.
  for (size_t n = 0; n < 2000; ++n)
    ASSERT_NEAR(stored[1 + n], 0.5 * std::cos(0.05 * static_cast<double>(n)), 1e-4) << n;
  for (size_t n = 0; n < 120000; ++n) {
    ASSERT_LE(std::fabs(stored[1 + n]), 0.5 + 1e-5) << n;
    ASSERT_NEAR(stored[1 + n], 0.5 * std::cos(0.05 * static_cast<double>(n)), 2e-2) << n;
  }
  EXPECT_TRUE(Contains(ReadLines("fixtures.txt"),
                       "SglElib.wav raw float32 channels=1 frames=120000 sine A=0.5 step=0.05rad"));
}

TEST_F(ExampleTest, GeneratorIsDeterministic) {
  ASSERT_EQ(RunProgram({SGL_MAKE_FIXTURES, "again"}, false, 60), 0);
  for (const char* file :
       {"waves/test.wav", "waves/test2.wav", "test.wav", "test_new.wav", "SglElib.wav",
        "matlab/cw3_zad3_h_rc.coef", "matlab/cw3_zad3_h2.coef", "fixtures.txt"}) {
    const std::string first = Bytes(file);
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(first, Bytes(std::string("again/") + file)) << file;
  }
}

TEST_F(ExampleTest, GeneratorRefusesAMissingDirectoryArgument) {
  EXPECT_EQ(RunProgram({SGL_MAKE_FIXTURES}, false, 60), 2);
  EXPECT_EQ(RunProgram({SGL_MAKE_FIXTURES, ""}, false, 60), 2);
  // A path through a regular file cannot become a directory.
  EXPECT_EQ(RunProgram({SGL_MAKE_FIXTURES, "fixtures.txt/sub"}, false, 60), 1);
}

}  // namespace
}  // namespace sgltest
