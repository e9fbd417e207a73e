// The wave-file examples on generated inputs: their results, the lines they log, the log files
// they switch to, and what they do when an input cannot serve.
#include "example_env.h"
#include "oracle.h"

namespace sgltest {
namespace {

// This is the part of the message that follows the input's name, so one constant serves both
// inputs: "Name >in1" plus this text gives the full line.
const char* const kRedefinition = "< already defined for block: >AudioOutput<";

// Counts both lines that one redefinition logs: the "DefineInput" message and the notice after it.
// An input defined twice adds 2, so two such inputs give 4.
size_t Redefinitions(const sgltest::LogCapture& log) {
  size_t count = 0;
  for (const sgltest::LogLine& line : log.lines()) {
    if (line.source == "DefineInput" && line.message.find(kRedefinition) != std::string::npos)
      ++count;
    // The source of the second line is a run of blanks and must match in full; the log file shows
    // it between the parentheses of "Info(           )".
    if (line.source == "           " && line.message == "Name will be deleted before redefining")
      ++count;
  }
  return count;
}

TEST_F(ExampleTest, CheckFsReadsTheRateOrGivesZero) {
  sgltest::LogCapture log;
  EXPECT_EQ(CheckFs("test.wav", "waves"), 16000);
  EXPECT_EQ(CheckFs("test2.wav", "waves"), 48000);
  // The same file name gives 16000 in "waves" and 8000 here, which shows that the directory
  // argument picks the file. An empty directory reads the current one too.
  EXPECT_EQ(CheckFs("test.wav", "."), 8000);
  EXPECT_EQ(CheckFs("test.wav", ""), 8000);
  EXPECT_EQ(log.lines().size(), 0u) << log.Dump();
  // Zero has two forms: a missing file is silent, while a file that exists but is no wave file
  // also logs an error. The capture accumulates, so the silent case has to be checked first.
  EXPECT_EQ(CheckFs("missing.wav", "waves"), 0);
  EXPECT_EQ(log.lines().size(), 0u) << log.Dump();
  EXPECT_EQ(CheckFs("fixtures.txt", "."), 0);
  EXPECT_GT(log.ErrorCount(), 0u) << log.Dump();
}

TEST_F(ExampleTest, EchoExampleRunsOnTheGeneratedWaves) {
  sgltest::LogCapture log;
  EXPECT_EQ(test_2(), 0);
  EXPECT_TRUE(log.Has("DefineInput", "Name >in1" + std::string(kRedefinition))) << log.Dump();
  EXPECT_TRUE(log.Has("DefineInput", "Name >in2" + std::string(kRedefinition))) << log.Dump();
  // Two inputs, in1 and in2, at two lines each.
  EXPECT_EQ(Redefinitions(log), 4u) << log.Dump();
  // One domain, the decimated file and the echo both on the decimator's clock.
  EXPECT_FALSE(log.Has("AudioOutput", "Group clock has been already set to different value."))
      << log.Dump();
  EXPECT_FALSE(log.Has("", "Unconnected output")) << log.Dump();
}

TEST_F(ExampleTest, EchoExampleWithEqualRatesPassesEverySample) {
  // Both inputs now run at 16000, a rate ratio of 1. The overwrite option is needed because the
  // target already exists and copy_file would otherwise fail.
  std::filesystem::copy_file("waves/test.wav", "waves/test2.wav",
                             std::filesystem::copy_options::overwrite_existing);
  sgltest::LogCapture log;
  EXPECT_EQ(test_2(), 0);
  EXPECT_EQ(Redefinitions(log), 4u) << log.Dump();
}

struct RefusedCase {
  const char* name;
  void (*prepare)();
};

class EchoRefusalTest : public ExampleTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EchoRefusalTest, ReturnsOneBeforeBuildingAnything) {
  // Runs in the test body, after the fixture is set up, because it removes or replaces files that
  // must already be there.
  GetParam().prepare();
  sgltest::LogCapture log;
  EXPECT_EQ(test_2(), 1);
  // No redefinition line means that the example returned before it defined its blocks; the refusal
  // also logs no error.
  EXPECT_EQ(Redefinitions(log), 0u) << log.Dump();
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EchoRefusalTest,
    ::testing::Values(RefusedCase{"MissingSlowFile",
                                  [] { std::filesystem::remove("waves/test.wav"); }},
                      RefusedCase{"FastFileSlower",
                                  [] {
                                    // "test.wav" in the current directory has a rate of 8000,
                                    // below the 16000 of "waves/test.wav", so the second file is
                                    // no longer the faster one.
                                    std::filesystem::copy_file(
                                        "test.wav", "waves/test2.wav",
                                        std::filesystem::copy_options::overwrite_existing);
                                  }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The two-domain example appends to "log_file.log" and prints the two rates itself.
struct TwoDomainCase {
  const char* name;
  void (*prepare)();
  const char* printed;
  int result;
  bool clock_conflict;  // M > 1 feeds the audio sink from two clocks
  size_t held_frames;   // frames of "test1.out": decimator cycles in 40000 master cycles, the first
                        // included
};

class TwoDomainTest : public ExampleTest, public ::testing::WithParamInterface<TwoDomainCase> {};

TEST_P(TwoDomainTest, PrintsTheRatesAndAppendsToItsLogFile) {
  const TwoDomainCase& c = GetParam();
  c.prepare();
  { std::ofstream("log_file.log") << "earlier line\n"; }
  ::testing::internal::CaptureStdout();
  const int result = test_3();
  // This has to come before ReadLines below, or the last lines could still be missing from the
  // file.
  Sgl::log.SetLogState(Sgl::e::LogState::off);  // flushes and closes the log file
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, c.result);
  EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;

  const std::vector<std::string> lines = ReadLines("log_file.log");
  ASSERT_FALSE(lines.empty());
  // The line written beforehand is still the first one, so the example appended and did not
  // truncate.
  EXPECT_EQ(lines.front(), "earlier line");
  // Counted from the text of the file, where each line carries its "Info(source): " prefix, unlike
  // the separate fields that Redefinitions compares.
  size_t redefinitions = 0;
  for (const std::string& line : lines)
    if (line.find(kRedefinition) != std::string::npos ||
        line == "Info(           ): Name will be deleted before redefining")
      ++redefinitions;
  EXPECT_EQ(redefinitions, c.result == 0 ? 4u : 0u);
  EXPECT_EQ(
      Contains(lines, "Error(AudioOutput): Group clock has been already set to different value."),
      c.clock_conflict);

  // A refused run must leave no output file, and there are no samples to check after that.
  if (c.result != 0) {
    EXPECT_FALSE(std::filesystem::exists("test1.out"));
    return;
  }
  // Raw floats read independently: one per decimator cycle, the selected (positive) samples
  // where the selector passed one and 0 elsewhere.
  const std::vector<double> held =
      sgltest::RunOracle("sample_files.py", {}, {Path("test1.out"), "raw", "f4", "1"});
  // The oracle puts one value ahead of the samples, so 13334 frames arrive as 13335 values and the
  // samples start at index 1.
  ASSERT_EQ(held.size(), 1 + c.held_frames);
  size_t positive = 0;
  for (size_t k = 1; k < held.size(); ++k) {
    EXPECT_GE(held[k], 0.0) << k;
    EXPECT_LE(held[k], 0.51) << k;
    if (held[k] > 0.0) ++positive;
  }
  // More than one frame in twenty must hold a passed sample, so an all-zero file fails: over 2000
  // of 40000, or over 666 of 13334.
  EXPECT_GT(positive, c.held_frames / 20);
}

// Goes through a third name because renaming straight onto the other file would replace it and
// lose its data.
void SwapRates() {
  std::filesystem::rename("waves/test.wav", "waves/slow.wav");
  std::filesystem::rename("waves/test2.wav", "waves/test.wav");
  std::filesystem::rename("waves/slow.wav", "waves/test2.wav");
}

// With 48000 against 16000 the decimator runs on every third master cycle: 0, 3, ... 39999, which
// is 13334 frames. With the slower file first it runs on all 40000.
INSTANTIATE_TEST_SUITE_P(
    Rates, TwoDomainTest,
    ::testing::Values(
        TwoDomainCase{"SlowerFirstFile", [] {}, "Fs = 16000, Fs2 = 48000\n", 0, false, 40000},
        TwoDomainCase{"FasterFirstFile", SwapRates, "Fs = 48000, Fs2 = 16000\n", 0, true, 13334},
        TwoDomainCase{"MissingSecondFile", [] { std::filesystem::remove("waves/test2.wav"); },
                      "Fs = 16000, Fs2 = 0\n", 1, false, 0}),
    [](const ::testing::TestParamInfo<TwoDomainCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace sgltest
