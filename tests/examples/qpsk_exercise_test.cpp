// The QPSK modulator exercise on the generated coefficient files and the configured bit source:
// the files it writes read back with Python, the symbols it sends against the bytes it read,
// and what it does when a coefficient file or the bit source cannot serve.
#include <cstring>
#include <regex>

#include "example_env.h"
#include "oracle.h"

namespace sgltest {
namespace {

const char* const kRateLine = "Fsymb = 2400, Fp1 = 9600, Fp2 = 48000, L1 = 4, L2 = 5";
const char* const kBytesRead = "BinData.GetBytesRead() = ";
const uint64_t kSegment = 2048;  // symbol cycles per pass of the run loop
const char* const kOutputs[] = {"cw3_zad3a.flt", "cw3_zad3b.wav", "cw3_zad3b.flt", "test.flt",
                                "Cw3_zad3.dot"};

// The bytes of each "BinData.GetBytesRead() = " line, in order.
std::vector<long> BytesReadLines(const sgltest::LogCapture& log) {
  std::vector<long> bytes;
  for (const sgltest::LogLine& line : log.lines())
    if (line.message.empty() && line.source.rfind(kBytesRead, 0) == 0)
      bytes.push_back(std::stol(line.source.substr(std::string(kBytesRead).size())));
  return bytes;
}

// Taps of a coefficient file as the generator recorded them in "fixtures.txt".
int RecordedTaps(const std::string& path) {
  const std::regex taps(" taps=([0-9]+) ");
  for (const std::string& line : ReadLines("fixtures.txt")) {
    std::smatch match;
    if (line.rfind(path + " ", 0) == 0 && std::regex_search(line, match, taps))
      return std::stoi(match[1]);
  }
  return -1;
}

// A one-vector float coefficient file written byte by byte; version 0 carries no rate.
void WriteCoef(const std::string& path, uint8_t version, uint32_t rate,
               const std::vector<float>& taps) {
  std::string bytes(1, static_cast<char>(version));
  auto put = [&bytes](uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  if (version == 1) put(rate, 4);
  bytes += std::string("\x01\x01\x01", 3);  // real, ST_float, one vector
  put(static_cast<uint32_t>(taps.size()), 2);
  for (float tap : taps) {
    uint32_t word = 0;
    std::memcpy(&word, &tap, sizeof word);
    put(word, 4);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void ExpectNoOutputs() {
  for (const char* name : kOutputs) EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

TEST(QpskExerciseSetup, BitSourceIsAnAbsolutePathToATextFileOfTheTree) {
  const std::filesystem::path source = SglE::BitSourcePath();
  EXPECT_TRUE(source.is_absolute()) << source;
  ASSERT_TRUE(std::filesystem::is_regular_file(source)) << source;
  // One read of the file source (8192 frames of two bits) takes the whole file, so the run
  // below lasts five segments.
  EXPECT_GE(std::filesystem::file_size(source), 1024u);
  EXPECT_LT(std::filesystem::file_size(source), 2048u);
}

// The generator's coefficient files read with Python's struct module: the header the exercise
// needs, and lowpass responses of the recorded gain at the rates the filters run at.
TEST_F(ExampleTest, QpskCoefficientFilesAreTheRecordedLowpasses) {
  const struct {
    const char* path;
    double rate, run_rate, pass, stop, gain;
  } files[] = {{"matlab/cw3_zad3_h_rc.coef", 9600, 48000, 1500, 10000, 4},
               {"matlab/cw3_zad3_h2.coef", 48000, 12000, 800, 1600, 5}};
  for (const auto& f : files) {
    const std::vector<double> coef =
        sgltest::RunOracle("qpsk_files.py", {},
                           {"coef", f.path, std::to_string(f.run_rate), std::to_string(f.pass),
                            std::to_string(f.stop)});
    ASSERT_EQ(coef.size(), 10u) << f.path;
    EXPECT_EQ(std::vector<double>(coef.begin(), coef.begin() + 5),
              (std::vector<double>{1, f.rate, 1, 1, 1}))
        << f.path;
    EXPECT_EQ(coef[5], RecordedTaps(f.path)) << f.path;
    EXPECT_NEAR(coef[6], f.gain, 0.05 * f.gain) << f.path;
    EXPECT_GT(coef[7], 0.9 * f.gain) << f.path;
    EXPECT_LT(coef[8], 1.1 * f.gain) << f.path;
    EXPECT_LT(coef[9], 0.05 * f.gain) << f.path;
  }
}

TEST_F(ExampleTest, QpskExerciseModulatesTheBitSource) {
  const std::string bits = SglE::BitSourcePath();
  const auto size = static_cast<long>(std::filesystem::file_size(bits));
  const std::string before = ReadAll(bits);
  sgltest::LogCapture log;
  ASSERT_EQ(test_KVALT_cw_3(), 0) << log.Dump();
  EXPECT_EQ(Sgl::Clock::GetNoOfClocks(), 0u);
  EXPECT_TRUE(log.Has(kRateLine, "")) << log.Dump();
  // The data lasts four segments; the first empty read jumps the counter to Fp1/5 below the
  // limit, which one more segment passes.
  EXPECT_EQ(BytesReadLines(log), (std::vector<long>{size, size, size, size, 0}));
  EXPECT_EQ(ReadAll(bits), before);

  const uint64_t symbols = 5 * kSegment;
  const double frames48k = static_cast<double>(symbols * 20);

  // The played signal: QPSK at 2400 baud on 2500 Hz keeps within 2500 +- 1500 Hz.
  const std::vector<double> wav =
      sgltest::RunOracle("qpsk_files.py", {}, {"wav", "cw3_zad3b.wav", "1000", "4000"});
  ASSERT_EQ(wav.size(), 6u);
  EXPECT_EQ(wav[0], 1);
  EXPECT_EQ(wav[1], 2);
  EXPECT_EQ(wav[2], 48000);
  EXPECT_EQ(wav[3], frames48k);
  EXPECT_GT(wav[4], 0.2);
  EXPECT_GT(wav[5], 0.99);

  const std::vector<double> real =
      sgltest::RunOracle("qpsk_files.py", {}, {"flt", "cw3_zad3b.flt", "48000", "1000", "4000"});
  ASSERT_EQ(real.size(), 7u);
  EXPECT_EQ(std::vector<double>(real.begin(), real.begin() + 5),
            (std::vector<double>{0, 0, 1, 48000, frames48k}));
  EXPECT_NEAR(real[5], wav[4], 1e-3);
  EXPECT_GT(real[6], 0.99);

  // The first stage runs at 12000 Hz, but its file carries Fp1 as the exercise has it.
  const std::vector<double> first =
      sgltest::RunOracle("qpsk_files.py", {}, {"flt", "cw3_zad3a.flt", "12000", "0", "1500"});
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(std::vector<double>(first.begin(), first.begin() + 5),
            (std::vector<double>{0, 0, 2, 9600, static_cast<double>(symbols * 5)}));
  EXPECT_GT(first[6], 0.99);
  const std::vector<double> second =
      sgltest::RunOracle("qpsk_files.py", {}, {"flt", "test.flt", "48000", "0", "1500"});
  ASSERT_EQ(second.size(), 7u);
  EXPECT_EQ(std::vector<double>(second.begin(), second.begin() + 5),
            (std::vector<double>{0, 0, 2, 48000, frames48k}));
  EXPECT_GT(second[6], 0.99);

  // Sampled after the filters' group delays, both stages carry the bit source's symbols, then
  // the symbol that zero bytes give.
  const int first_delay = (RecordedTaps("matlab/cw3_zad3_h2.coef") - 1) / 2;
  const int second_delay = (RecordedTaps("matlab/cw3_zad3_h_rc.coef") - 1) / 2;
  ASSERT_GT(first_delay, 0);
  ASSERT_GT(second_delay, 0);
  const struct {
    const char* file;
    int step;
    int delay;
  } stages[] = {{"cw3_zad3a.flt", 5, first_delay},
                {"test.flt", 20, 4 * first_delay + second_delay}};
  for (const auto& stage : stages) {
    const std::vector<double> decided = sgltest::RunOracle(
        "qpsk_files.py", {},
        {"symbols", stage.file, bits, std::to_string(stage.step), std::to_string(stage.delay)});
    ASSERT_EQ(decided.size(), 5u) << stage.file;
    EXPECT_EQ(decided[0] - decided[2], static_cast<double>(4 * size)) << stage.file;
    EXPECT_GT(decided[2], static_cast<double>(kSegment / 2)) << stage.file;
    EXPECT_EQ(decided[1], 0) << stage.file;
    EXPECT_EQ(decided[3], 0) << stage.file;
    EXPECT_LT(decided[4], 0.4) << stage.file;
  }

  ASSERT_TRUE(DotAccepts("Cw3_zad3.dot"));
  const std::string dot = ReadAll("Cw3_zad3.dot");
  EXPECT_NE(dot.find("SamplingRateConversion&lt;SRC1&gt;"), std::string::npos);
  EXPECT_NE(dot.find("SamplingRateConversion&lt;SRC2&gt;"), std::string::npos);
}

TEST_F(ExampleTest, QpskExerciseWithEqualRatesKeepsTheFirstStageRate) {
  WriteCoef("matlab/cw3_zad3_h2.coef", 1, 9600, {1.0f});
  sgltest::LogCapture log;
  ASSERT_EQ(test_KVALT_cw_3(), 0) << log.Dump();
  EXPECT_TRUE(log.Has("Fsymb = 2400, Fp1 = 9600, Fp2 = 9600, L1 = 4, L2 = 1", "")) << log.Dump();
  const std::vector<double> wav =
      sgltest::RunOracle("qpsk_files.py", {}, {"wav", "cw3_zad3b.wav", "0", "4800"});
  ASSERT_EQ(wav.size(), 6u);
  EXPECT_EQ(wav[2], 9600);
  EXPECT_EQ(wav[3], static_cast<double>(5 * kSegment * 4));
  const std::vector<double> first =
      sgltest::RunOracle("qpsk_files.py", {}, {"flt", "cw3_zad3a.flt", "2400", "0", "1200"});
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[4], static_cast<double>(5 * kSegment));
}

TEST_F(ExampleTest, QpskExerciseWithoutItsBitSourceRunsTheFinalSegmentOnly) {
  const std::string missing = Path("no_such_bits.txt");
  sgltest::LogCapture log;
  ASSERT_EQ(SglE::KvaltCw3(missing.c_str()), 0) << log.Dump();
  EXPECT_TRUE(log.HasError("Sgl::u::FileInput", "failed to open file \"" + missing + "\""))
      << log.Dump();
  EXPECT_EQ(BytesReadLines(log), (std::vector<long>{0}));
  EXPECT_FALSE(std::filesystem::exists(missing));
  const std::vector<double> wav =
      sgltest::RunOracle("qpsk_files.py", {}, {"wav", "cw3_zad3b.wav", "1000", "4000"});
  ASSERT_EQ(wav.size(), 6u);
  EXPECT_EQ(wav[3], static_cast<double>(kSegment * 20));
}

struct RefusalCase {
  const char* name;
  void (*prepare)();
  const char* source;   // the error line's first part
  const char* message;  // its second part
  bool reader_error;    // the coefficient reader reported a missing file
};

class QpskRefusalTest : public ExampleTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QpskRefusalTest, ReturnsMinusOneBeforeAnyClock) {
  const RefusalCase& c = GetParam();
  c.prepare();
  ASSERT_EQ(Sgl::Clock::GetNoOfClocks(), 0u);
  sgltest::LogCapture log;
  EXPECT_EQ(test_KVALT_cw_3(), -1);
  EXPECT_EQ(Sgl::Clock::GetNoOfClocks(), 0u);
  EXPECT_EQ(log.ErrorCount(), c.reader_error ? 2u : 1u) << log.Dump();
  EXPECT_TRUE(log.HasError(c.source, c.message)) << log.Dump();
  bool exact = false;
  for (const sgltest::LogLine& line : log.lines())
    exact = exact || (line.is_error && line.source == c.source && line.message == c.message);
  EXPECT_TRUE(exact) << log.Dump();
  EXPECT_EQ(log.HasError("Sgl_LoadCoef::Open", "File doesn't exist or unsupported file format."),
            c.reader_error);
  for (const sgltest::LogLine& line : log.lines())
    EXPECT_NE(line.source.rfind("Fsymb = ", 0), 0u) << line.source;
  EXPECT_TRUE(BytesReadLines(log).empty());
  ExpectNoOutputs();
}

const char* const kNoFactor = "test_KVALT_cw_3";

INSTANTIATE_TEST_SUITE_P(
    Coefficients, QpskRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingFirstFile",
                    [] { std::filesystem::remove("matlab/cw3_zad3_h_rc.coef"); },
                    "No cw3_zad3_h_rc.coef: aboarding", "", true},
        RefusalCase{"MissingSecondFile", [] { std::filesystem::remove("matlab/cw3_zad3_h2.coef"); },
                    "No cw3_zad3_h2.coef: aboarding", "", true},
        RefusalCase{"EmptyVector", [] { WriteCoef("matlab/cw3_zad3_h2.coef", 1, 48000, {}); },
                    "No cw3_zad3_h2.coef: aboarding", "", false},
        RefusalCase{"FirstFileWithoutRate",
                    [] { WriteCoef("matlab/cw3_zad3_h_rc.coef", 0, 0, {1.0f}); }, kNoFactor,
                    "Rates Fp1 = 0, Fp2 = 48000 give no interpolation factor (Fp1 >= 2400 and Fp2 "
                    ">= Fp1 needed)",
                    false},
        RefusalCase{"SecondFileWithoutRate",
                    [] { WriteCoef("matlab/cw3_zad3_h2.coef", 0, 0, {1.0f}); }, kNoFactor,
                    "Rates Fp1 = 9600, Fp2 = 0 give no interpolation factor (Fp1 >= 2400 and Fp2 "
                    ">= Fp1 needed)",
                    false},
        RefusalCase{"FirstRateBelowSymbolRate",
                    [] { WriteCoef("matlab/cw3_zad3_h_rc.coef", 1, 2000, {1.0f}); }, kNoFactor,
                    "Rates Fp1 = 2000, Fp2 = 48000 give no interpolation factor (Fp1 >= 2400 and "
                    "Fp2 >= Fp1 needed)",
                    false},
        RefusalCase{"SecondRateBelowFirst",
                    [] { WriteCoef("matlab/cw3_zad3_h2.coef", 1, 4800, {1.0f}); }, kNoFactor,
                    "Rates Fp1 = 9600, Fp2 = 4800 give no interpolation factor (Fp1 >= 2400 and "
                    "Fp2 >= Fp1 needed)",
                    false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sgltest
