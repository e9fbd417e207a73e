// Examples 5, 6, 9 and 10 on generated inputs: the capture and sweep example with no device and
// with the null device, the shift-register check, the interpolated FIR against the cascade of
// its two coefficient files, and the complex FIR against the tones it keeps and rejects.
#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "example_env.h"
#include "oracle.h"

namespace sgltest {
namespace {

// Examples 9 and 10 write with the console on, and error lines wait for a key.
const bool kStdinAtEnd = std::freopen("/dev/null", "r", stdin) != nullptr;

// Coefficient file of ST_float vectors, written by hand: the checks below do not lean on the
// generator's writer.
void WriteCoef(const std::string& path, int version, uint32_t rate, uint8_t dim,
               const std::vector<std::vector<float>>& vectors) {
  // The version byte decides the layout: version 1 puts a 32-bit rate next, any other value goes
  // straight on to the dimension. After dimension, type and vector count comes each vector as a
  // 16-bit length and its 32-bit floats.
  std::string bytes(1, static_cast<char>(version));
  // Writes the low `count` bytes of a value, least significant first, whatever the byte order of
  // the host. A rate of 44100 is 0xAC44, so put(rate, 4) appends 44 AC 00 00.
  auto put = [&bytes](uint32_t value, int count) {
    for (int k = 0; k < count; ++k) bytes.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  if (version == 1) put(rate, 4);
  bytes.push_back(static_cast<char>(dim));
  bytes.push_back(static_cast<char>(Sgl::e::SampleType::ST_float));
  bytes.push_back(static_cast<char>(vectors.size()));
  for (const std::vector<float>& vector : vectors) {
    // The length counts elements of `dim` numbers, not single floats: 82 floats with dim 2 are
    // stored as 41. An empty vector writes a length of 0 and no data, which the EmptyFactorVector
    // case depends on. Two bytes limit the length to 65535.
    put(static_cast<uint32_t>(vector.size() / dim), 2);
    for (float number : vector) {
      uint32_t word = 0;
      // Copies the bit pattern; a cast to uint32_t would convert the value instead, turning 0.5
      // into 0.
      std::memcpy(&word, &number, sizeof word);
      put(word, 4);
    }
  }
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before an example opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Vector k of a coefficient file, read with struct.
std::vector<float> CoefVector(const std::string& path, size_t k) {
  const std::vector<double> all = sgltest::RunOracle("filter_examples.py", {}, {"coef", path});
  // Numbers 0 to 4 of the flat list are the header (version, rate, dim, type, vector count), so
  // the first vector's length is at 5 and its data follows.
  size_t at = 5;
  const size_t dim = static_cast<size_t>(all.at(2));
  // Steps over one length and its data. In a dim 1 file whose first vector has 41 taps, vector 1
  // has its length at 5 + 1 + 41 = 47. A k past the last vector makes at() throw rather than read
  // beyond the list.
  for (size_t v = 0; v < k; ++v) at += 1 + dim * static_cast<size_t>(all.at(at));
  const size_t length = dim * static_cast<size_t>(all.at(at));
  return std::vector<float>(all.begin() + static_cast<long>(at + 1),
                            all.begin() + static_cast<long>(at + 1 + length));
}

// The log file an example switched to, closed first so that every line is in it.
std::vector<std::string> ClosedLog(const std::string& path) {
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  return ReadLines(path);
}

// ---------------------------------------------------------------------------------------------
// Inputs

// Value of "key=" in the record line of `path`.
std::string Recorded(const std::string& path, const std::string& key) {
  for (const std::string& line : ReadLines("fixtures.txt")) {
    // The added space makes the whole path match, not just a prefix of a longer one. Only the
    // first record of a path is used.
    if (line.rfind(path + " ", 0) != 0) continue;
    // The leading space and the "=" keep a key from matching the tail of another key or part of a
    // value. An absent key gives an empty string, the same result as an absent record.
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return std::string();
    // Skips the space, the key and the "=". For the last key on a line the find below returns
    // npos, and substr then takes everything up to the end of the line.
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
  }
  return std::string();
}

// Each coefficient file holds the lowpass its record names, designed afresh by scipy.
struct CoefCase {
  const char* path;
  double rate, dim, vectors;
};

// GoogleTest finds this by argument-dependent lookup and names the failing case by its path
// instead of dumping the bytes of the struct.
void PrintTo(const CoefCase& c, std::ostream* os) { *os << c.path; }

class FilterInputsTest : public ExampleTest, public ::testing::WithParamInterface<CoefCase> {};

TEST_P(FilterInputsTest, CoefficientFileHoldsTheRecordedDesign) {
  const CoefCase& c = GetParam();
  const std::vector<double> all =
      sgltest::RunOracle("filter_examples.py", {}, {"coef", Path(c.path)});
  // Five header numbers and at least the first vector's length must be there before they are
  // indexed.
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all[0], 1);  // version with a rate
  EXPECT_EQ(all[1], c.rate);
  EXPECT_EQ(all[2], c.dim);
  EXPECT_EQ(all[3], static_cast<double>(Sgl::e::SampleType::ST_float));
  EXPECT_EQ(all[4], c.vectors);
  EXPECT_EQ(Recorded(c.path, "rate"), std::to_string(static_cast<long>(c.rate)));
  const std::string taps = Recorded(c.path, "taps");
  ASSERT_FALSE(taps.empty());
  // The design parameters go to the script as the text in the record, so the expected taps come
  // from the record and not from constants in this test.
  const std::vector<double> design = sgltest::RunOracle(
      "lpf_ls.py", {},
      {taps, Recorded(c.path, "fp"), Recorded(c.path, "fs"), Recorded(c.path, "Ws")});
  const std::vector<float> h = CoefVector(Path(c.path), 0);
  ASSERT_EQ(h.size(), design.size() * static_cast<size_t>(c.dim));
  const std::string shift = Recorded(c.path, "shift");
  // The shift is in cycles per sample. A record without one gives 0, so the cosine below is 1 and
  // the taps must equal the plain lowpass.
  const double cycles = shift.empty() ? 0.0 : std::stod(shift);
  for (size_t n = 0; n < design.size(); ++n) {
    const double turn = 2.0 * M_PI * cycles * static_cast<double>(n);
    // A shifted filter is the lowpass times exp(j * 2 * pi * shift * n). With dim 2 each tap is a
    // real and imaginary pair, so tap n sits at 2n and 2n + 1; with dim 1 only the real part
    // exists.
    EXPECT_NEAR(h[n * static_cast<size_t>(c.dim)], design[n] * std::cos(turn), 1e-5) << n;
    if (c.dim == 2) {
      EXPECT_NEAR(h[2 * n + 1], design[n] * std::sin(turn), 1e-5) << n;
    }
  }
  if (c.vectors == 2) {
    // The second vector must hold exactly one number, the interpolation factor. Both sides are
    // rounded to float, so exact equality is meant.
    EXPECT_EQ(CoefVector(Path(c.path), 1),
              std::vector<float>{std::stof(Recorded(c.path, "L_IFIR"))});
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FilterInputsTest,
                         ::testing::Values(CoefCase{"matlab/cw4_zad1_h_sh.coef", 44100, 1, 2},
                                           CoefCase{"matlab/cw4_zad1_h_ir.coef", 44100, 1, 1},
                                           CoefCase{"matlab/test.coef", 8000, 2, 1}),
                         [](const ::testing::TestParamInfo<CoefCase>& info) {
                           std::string name = info.param.path;
                           // GoogleTest names may not contain "/" or ".". "matlab/" has 7
                           // characters, so "matlab/test.coef", with its dot at 11, gives the 4
                           // characters "test".
                           name = name.substr(7, name.find('.') - 7);
                           return name;
                         });

TEST_F(ExampleTest, ImpulseAndToneInputsMatchTheirRecord) {
  const std::vector<double> impulse =
      sgltest::RunOracle("sample_files.py", {}, {Path("matlab/delta_44100.wav"), "wav", "i2", "1"});
  ASSERT_EQ(impulse.size(), 1 + 44100u);
  // Element 0 is the rate and the samples start at 1, so the impulse at n=0 is element 1, at the
  // 16-bit maximum.
  EXPECT_EQ(impulse[0], 44100);
  EXPECT_EQ(impulse[1], 32767);
  for (size_t n = 2; n < impulse.size(); ++n) ASSERT_EQ(impulse[n], 0) << n;
  const std::vector<double> info =
      sgltest::RunOracle("wave_info.py", {}, {Path("matlab/delta_44100.wav"), "0"});
  EXPECT_EQ(std::vector<double>(info.begin(), info.begin() + 4),
            (std::vector<double>{1, 2, 44100, 44100}));
  EXPECT_TRUE(Contains(
      ReadLines("fixtures.txt"),
      "matlab/delta_44100.wav rate=44100 channels=1 bits=16 frames=44100 impulse n=0 A=1"));

  // Two channels of floats, 8000 Hz.
  EXPECT_EQ(sgltest::RunOracle("filter_examples.py", {}, {"header", Path("matlab/test_in.flt")}),
            (std::vector<double>{0, 0, 2, 8000, 8 * 10240}));
  EXPECT_EQ(Recorded("matlab/test_in.flt", "frames"), "10240");
}

TEST_F(ExampleTest, FilterInputsAreTheSameOnEveryRun) {
  // The second run writes below "again", leaving the first set in place for a byte-by-byte
  // comparison.
  ASSERT_EQ(RunProgram({SGL_MAKE_FIXTURES, "again"}, false, 60), 0);
  for (const char* file : {"matlab/cw4_zad1_h_sh.coef", "matlab/cw4_zad1_h_ir.coef",
                           "matlab/delta_44100.wav", "matlab/test.coef", "matlab/test_in.flt"}) {
    const std::string first = ReadAll(file);
    // Two empty results would compare equal, so equality alone would not show that the generator
    // wrote anything.
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(first, ReadAll(std::string("again/") + file)) << file;
  }
}

// ---------------------------------------------------------------------------------------------
// Example 9

constexpr int kIfirFrames = 58368;  // 114 segments of 512: 96 with data, 18 after (Fp1 / 5 cycles)

TEST_F(ExampleTest, InterpolatedFirWritesTheCascadeResponse) {
  // The reopening happened during static initialization, before any test ran. Reading /dev/null
  // gives end of file at once, so an error line that waits for a key cannot hang the run.
  ASSERT_TRUE(kStdinAtEnd);
  ::testing::internal::CaptureStdout();
  const int result = test_9();
  const std::vector<std::string> lines = ClosedLog("log_file.txt");
  ::testing::internal::GetCapturedStdout();
  // Results are checked only after the capture has ended; GoogleTest reports failures on stdout,
  // and the discarded text would swallow them.
  EXPECT_EQ(result, 0);

  ASSERT_FALSE(lines.empty());
  const std::string banner = Sgl::lib_version_string();
  // The banner may span several lines while the log is split into lines, so only its first line is
  // compared. Without a newline, npos keeps the whole string.
  EXPECT_EQ(lines.front(), banner.substr(0, banner.find('\n')));
  EXPECT_GE(Find(lines, "Fp1 = 44100, L_IFIR = 4"), 0);
  for (const std::string& line : lines) EXPECT_NE(line.rfind("Error", 0), 0u) << line;

  const std::vector<double> r = sgltest::RunOracle(
      "filter_examples.py", {},
      {"ifir", Path("matlab/cw4_zad1_h_sh.coef"), Path("matlab/cw4_zad1_h_ir.coef"),
       Path("matlab/delta_44100.wav"), Path("matlab/cw3_zad2.flt"), Path("matlab/cw3_zad2.wav")});
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[0], kIfirFrames);  // .flt frames
  EXPECT_EQ(r[1], 44100);
  EXPECT_EQ(r[2], kIfirFrames);  // .wav frames
  EXPECT_EQ(r[3], 1);
  EXPECT_EQ(r[4], 2);
  EXPECT_EQ(r[5], 44100);
  EXPECT_GT(r[6], 0.01);  // a real response, not silence
  EXPECT_LT(r[7], 2e-6);  // float result against the double-precision cascade
  EXPECT_LE(r[8], 1.0);   // 16-bit codes within one step
  EXPECT_EQ(r[9], 0.0);   // the whole response fits in the run
  EXPECT_TRUE(DotAccepts("Cw3_zad2.dot"));
}

struct IfirCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture. It alters the
  // generated inputs before the example runs.
  void (*prepare)();
  int result;
  std::vector<std::string> lines;  // in "log_file.txt"
  bool runs;                       // builds the diagram and writes its files
};

void PrintTo(const IfirCase& c, std::ostream* os) { *os << c.name; }

class InterpolatedFirInputTest : public ExampleTest,
                                 public ::testing::WithParamInterface<IfirCase> {};

TEST_P(InterpolatedFirInputTest, ReportsAndReturns) {
  const IfirCase& c = GetParam();
  c.prepare();
  ::testing::internal::CaptureStdout();
  const int result = test_9();
  const std::vector<std::string> lines = ClosedLog("log_file.txt");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, c.result);
  for (const std::string& line : c.lines) EXPECT_GE(Find(lines, line), 0) << line;
  // Checked in both directions: a case that stops early must leave no diagram and no output
  // behind, which also requires that none existed beforehand.
  EXPECT_EQ(std::filesystem::exists("Cw3_zad2.dot"), c.runs);
  EXPECT_EQ(std::filesystem::exists("matlab/cw3_zad2.flt"), c.runs);
  if (c.runs) {
    EXPECT_TRUE(DotAccepts("Cw3_zad2.dot"));
  }
}

const char* const kNoCoefFile =
    "Error(Sgl_LoadCoef::Open): File doesn't exist or unsupported file format.";
const char* const kShaping = "matlab/cw4_zad1_h_sh.coef";

// Rewrites the shaping file with its own taps and the given further vectors. {} leaves one vector,
// {{}} adds a second of length 0, and {{-3.0f}} adds the factor -3.
void ShapingWithFactor(std::vector<std::vector<float>> second) {
  // The taps must be read before WriteCoef truncates the same file. Keeping them is why the
  // FactorTooLarge message speaks of 41 taps.
  std::vector<std::vector<float>> vectors = {CoefVector(kShaping, 0)};
  for (auto& v : second) vectors.push_back(v);
  WriteCoef(kShaping, 1, 44100, 1, vectors);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InterpolatedFirInputTest,
    ::testing::Values(
        IfirCase{"MissingShapingFile",
                 [] { std::filesystem::remove(kShaping); },
                 -1,
                 {kNoCoefFile},
                 false},
        IfirCase{"MissingRejectionFile",
                 [] { std::filesystem::remove("matlab/cw4_zad1_h_ir.coef"); },
                 -1,
                 {kNoCoefFile},
                 false},
        IfirCase{
            "NoFactorVector",
            [] { ShapingWithFactor({}); },
            -1,
            {"Error(test_9): No interpolation factor: cw4_zad1_h_sh.coef has no second vector"},
            false},
        IfirCase{
            "EmptyFactorVector",
            [] { ShapingWithFactor({{}}); },
            -1,
            {"Error(test_9): No interpolation factor: cw4_zad1_h_sh.coef has no second vector"},
            false},
        IfirCase{"FactorTooLarge",
                 [] { ShapingWithFactor({{1.0e6f}}); },
                 -1,
                 {"Error(test_9): Interpolation factor 1e+06 too large for 41 taps"},
                 false},
        IfirCase{"FactorTooLargeForAnyFilter",
                 [] {
                   // 1e30 is beyond a 64-bit integer, and a single tap is the shortest non-empty
                   // filter, so the factor must be refused however few taps there are.
                   WriteCoef(kShaping, 1, 44100, 1, {{0.5f}, {1.0e30f}});
                 },
                 -1,
                 {"Error(test_9): Interpolation factor 1e+30 too large for 1 taps"},
                 false},
        // Below 1 the filter takes the factor as 1, negative values included.
        IfirCase{"NegativeFactor",
                 [] { ShapingWithFactor({{-3.0f}}); },
                 0,
                 {"Fp1 = 44100, L_IFIR = 0", "Error(Sgl::u::FIR::Init): L must be >= 1"},
                 true},
        IfirCase{"MissingWave",
                 [] { std::filesystem::remove("matlab/delta_44100.wav"); },
                 0,
                 {"Fp1 = 0, L_IFIR = 4"},
                 true}),
    [](const ::testing::TestParamInfo<IfirCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Example 10

struct ComplexCase {
  const char* name;
  void (*prepare)();
  double rate;  // of the output file
};

void PrintTo(const ComplexCase& c, std::ostream* os) { *os << c.name; }

class ComplexFirTest : public ExampleTest, public ::testing::WithParamInterface<ComplexCase> {};

TEST_P(ComplexFirTest, KeepsThePassbandToneAndRejectsTheOther) {
  GetParam().prepare();
  // The capture must exist before the example runs, or its lines would not be counted.
  sgltest::LogCapture log;
  EXPECT_EQ(test_10(0, nullptr), 0);
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
  const std::vector<double> r =
      sgltest::RunOracle("filter_examples.py", {},
                         {"complex", Path("matlab/test.coef"), Path("matlab/test_in.flt"),
                          Path("matlab/test_out.flt"), "0.2"});
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0], 10240);  // 20 segments of 512, whatever the input holds
  EXPECT_EQ(r[1], 2);
  EXPECT_EQ(r[2], GetParam().rate);
  EXPECT_LT(r[3], 1e-5);  // against lfilter in double precision
  // ShortInput keeps 1000 of the 10240 frames, so the tones do not fill the run and the amplitudes
  // below do not apply. The comparison with lfilter above still covers it.
  if (std::string(GetParam().name) == "ShortInput") return;
  EXPECT_NEAR(r[4], 0.5, 1e-4);  // the input: +0.2 cycles at 0.5, -0.2 cycles at 0.3
  EXPECT_NEAR(r[5], 0.3, 1e-4);
  EXPECT_NEAR(r[6], 0.5, 0.01);  // passband tone kept
  EXPECT_LT(r[7], 0.3 * 0.01);   // stopband tone down by more than 40 dB
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ComplexFirTest,
    ::testing::Values(
        ComplexCase{"Generated", [] {}, 8000},
        ComplexCase{"ShortInput",
                    [] { std::filesystem::resize_file("matlab/test_in.flt", 8 + 8 * 1000); }, 8000},
        // A version 0 file carries no rate: the output's header says 0.
        ComplexCase{"VersionZeroCoefficients",
                    [] {
                      // The content is read in full before the same path is opened with
                      // truncation.
                      std::string bytes = ReadAll("matlab/test.coef");
                      bytes[0] = 0;
                      // Removes the four rate bytes behind the version byte, so that the dimension
                      // follows directly, as in the version 0 layout that WriteCoef produces.
                      bytes.erase(1, 4);
                      std::ofstream("matlab/test.coef", std::ios::binary | std::ios::trunc)
                          << bytes;
                    },
                    0}),
    [](const ::testing::TestParamInfo<ComplexCase>& info) { return std::string(info.param.name); });

TEST_F(ExampleTest, ComplexFirWithoutItsCoefficientFileReturnsMinusOne) {
  std::filesystem::remove("matlab/test.coef");
  sgltest::LogCapture log;
  EXPECT_EQ(test_10(0, nullptr), -1);
  // An assertion, because lines()[1] is read below. The loader reports first and the example adds
  // its own line.
  ASSERT_EQ(log.lines().size(), 2u) << log.Dump();
  EXPECT_TRUE(log.HasError("Sgl_LoadCoef::Open", "File doesn't exist or unsupported file format."));
  EXPECT_TRUE(log.lines()[1].is_error);
  // The example passes its whole text as the source part and leaves the message empty. The
  // spelling is compared exactly.
  EXPECT_EQ(log.lines()[1].source, "No test.coef: aboarding");
  EXPECT_EQ(log.lines()[1].message, "");
  EXPECT_FALSE(std::filesystem::exists("matlab/test_out.flt"));
}

// ---------------------------------------------------------------------------------------------
// Example 6

TEST_F(ExampleTest, ShiftRegisterVerdictsSettleToZero) {
  sgltest::LogCapture log;
  EXPECT_EQ(test_6(), 0);
  // The example's closing "end" line is itself logged as an error, so a normal run counts one.
  ASSERT_EQ(log.ErrorCount(), 1u) << log.Dump();
  EXPECT_TRUE(log.HasError("MAIN", "end"));
  const std::vector<double> header =
      sgltest::RunOracle("filter_examples.py", {}, {"header", Path("temp.flt")});
  EXPECT_EQ(header, (std::vector<double>{0, 3, 1, 100, 4 * 2048}));  // ST_int code 3, 100 Hz
  const std::vector<double> stored =
      sgltest::RunOracle("sample_files.py", {}, {Path("temp.flt"), "flt", "i4", "1"});
  // Element 0 is the rate, so the 2048 verdicts are elements 1 to 2048.
  ASSERT_EQ(stored.size(), 1 + 2048u);
  for (size_t n = 1; n < stored.size(); ++n) {
    EXPECT_TRUE(stored[n] == 0.0 || stored[n] == 1.0) << n;
    // Once the tester's register holds 52 received bits, they obey its recurrence.
    if (n > 52) {
      // Elements 1 to 52 may be 0 or 1 while the register fills; the remaining 1996 must be 0. The
      // assertion stops at the first failure instead of reporting each one.
      ASSERT_EQ(stored[n], 0.0) << n;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Example 5

// Lines whose text (both parts) contains `part`.
size_t Lines(const sgltest::LogCapture& log, const std::string& part) {
  size_t count = 0;
  // The parts are joined without a separator, so a match may span both. A line counts once however
  // often it contains the text.
  for (const sgltest::LogLine& line : log.lines())
    if ((line.source + line.message).find(part) != std::string::npos) ++count;
  return count;
}

// Points libasound's "default" at a configuration written in the test's directory.
class CaptureExampleTest : public ExampleTest {
 protected:
  // Call this before the example opens a device. The file is written and closed first, then the
  // variable is set to its path.
  void UseAlsa(const std::string& text) {
    const std::string path = Path("alsa.conf");
    std::ofstream(path) << text;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // libasound caches its configuration for the whole process. Dropping the cached tree makes the
    // next open read the file named above.
    snd_config_update_free_global();
  }
  void TearDown() override {
    // Unset before the cache is dropped, so that a later test in this process loads the usual
    // configuration and not this test's file.
    unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
    ExampleTest::TearDown();
  }
  // Runs the example and checks what it logs and writes whatever the device.
  void RunAndCheck(const sgltest::LogCapture& log) {
    // `log` must already be capturing when this is called, since it is read after the run. A
    // failed ASSERT leaves only this helper; the calling test goes on to its next check.
    EXPECT_EQ(test_5(), 0);
    std::vector<std::string> progress;
    for (const sgltest::LogLine& line : log.lines())
      if (line.source == "MAIN") progress.push_back(line.message);
    // Forty progress numbers, 0 to 39, and the closing "end".
    ASSERT_EQ(progress.size(), 41u) << log.Dump();
    for (size_t k = 0; k < 40; ++k) EXPECT_EQ(progress[k], std::to_string(k));
    EXPECT_EQ(progress.back(), "end");
    // The only errors are the mixer facade's six: no directory error, none from the blocks.
    size_t mixer_errors = 0;
    // Any error from elsewhere weighs 100, so the sum is 6 only with exactly six mixer errors and
    // no others. Five mixer errors and one foreign one would give 105.
    for (const sgltest::LogLine& line : log.lines())
      if (line.is_error) mixer_errors += line.source.rfind("TAudioMixer::", 0) == 0 ? 1 : 100;
    EXPECT_EQ(mixer_errors, 6u) << log.Dump();

    // 40 segments of 44100 / 8 cycles.
    const double frames = 40 * 5512;
    const std::vector<double> captured =
        sgltest::RunOracle("filter_examples.py", {}, {"raw", Path("outputs/AudioIn.out")});
    // 44100 / 8 is 5512.5, cut to 5512 cycles a segment, so 40 segments hold 220480 values. The
    // two numbers after the count are the peak and the RMS level.
    EXPECT_EQ(captured, (std::vector<double>{frames, 0.0, 0.0}));  // silence from both devices
    const std::vector<double> sum =
        sgltest::RunOracle("filter_examples.py", {}, {"raw", Path("outputs/AudioIn2.out")});
    ASSERT_EQ(sum.size(), 3u);
    EXPECT_EQ(sum[0], frames);
    // The amplitudes add up to 0.45 only where both peaks coincide, so this is an upper bound; the
    // small margin allows for float rounding.
    EXPECT_LE(sum[1], 0.45 + 1e-5);  // 0.4 + 0.05
    // Sines of different frequencies add in power: sqrt((0.16 + 0.0025) / 2) is about 0.285.
    EXPECT_NEAR(sum[2], std::sqrt((0.4 * 0.4 + 0.05 * 0.05) / 2.0), 0.01);

    EXPECT_TRUE(DotAccepts("test_scheme_file.dot"));
    // The splitter behind the adder is drawn as a point with an edge to each sink.
    EXPECT_NE(ReadAll("test_scheme_file.dot").find("[shape=point]"), std::string::npos);
  }
};

TEST_F(CaptureExampleTest, WithoutASoundDeviceTheRunGoesOn) {
  UseAlsa("");
  sgltest::LogCapture log;
  RunAndCheck(log);
  // Information lines, one from each audio block: they do not wait for a key.
  EXPECT_EQ(Lines(log, "Unable to open pcm device"), 2u) << log.Dump();
}

TEST_F(CaptureExampleTest, NullDeviceAndAnExistingOutputsDirectory) {
  // The "!" replaces an existing definition of "default" instead of merging with it. The null type
  // accepts playback and discards it, and delivers silence on capture.
  UseAlsa("pcm.!default { type null }\n");
  // Made before the run, so the example finds the directory in place. An error about that would
  // add 100 to the sum in RunAndCheck and fail the test.
  std::filesystem::create_directory("outputs");
  sgltest::LogCapture log;
  RunAndCheck(log);
  EXPECT_EQ(Lines(log, "Unable to open pcm device"), 0u) << log.Dump();
}

}  // namespace
}  // namespace sgltest
