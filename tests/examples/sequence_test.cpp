// The program's sequence: its steps, its framing lines and the log files they land in, called
// in-process and run as the program itself under a time limit.
#include <cstdio>

#include "Main.h"
#include "example_env.h"

namespace sgltest {
namespace {

// The examples turn console output on, and console lines that pause read a key: give them an
// exhausted standard input so every wait returns at once.
const bool kStdinAtEnd = std::freopen("/dev/null", "r", stdin) != nullptr;

TEST(SequenceTest, StepsInProgramOrder) {
  std::size_t count = 0;
  const SglE::SequenceEntry* steps = SglE::Sequence(count);
  const std::vector<std::string> expected = {"SolveMatrix test", "SymbolMapper test",
                                             "test_KVALT_cw_3",  "test_1",
                                             "test_2",           "test_3",
                                             "test_4",           "test_5",
                                             "test_6",           "test_7",
                                             "test_8",           "test_9",
                                             "test_10",          "test_11",
                                             "test_12"};
  ASSERT_EQ(count, expected.size());
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(steps[k].name, expected[k]);
    // Only the QPSK exercise's result is looked at.
    EXPECT_EQ(steps[k].checked, expected[k] == "test_KVALT_cw_3") << k;
  }
}

// Framing lines of the first log file, in order; later ones follow the examples' settings.
void ExpectFraming(const std::vector<std::string>& main_log,
                   const std::vector<std::string>& filter_log,
                   const std::vector<std::string>& example_log) {
  long at = 0;
  for (const char* line :
       {"Starting SolveMatrix test", "Finished SolveMatrix test", "Starting SymbolMapper test",
        "Finished SymbolMapper test", "Starting test_KVALT_cw_3", "Finished test_KVALT_cw_3",
        "Starting test_1", "Finished test_1", "Starting test_2", "Finished test_2",
        "Starting test_3"}) {
    at = Find(main_log, line, static_cast<size_t>(at));
    ASSERT_GE(at, 0) << line;
    ++at;
  }
  // A "Finished" line is followed by an empty line.
  EXPECT_EQ(main_log[static_cast<size_t>(Find(main_log, "Finished test_2") + 1)], "");
  // The examples switch to "log_file.log" several times; the channelizer truncates it and
  // writes its lines there without the console, then the callback example truncates it once
  // more at its first line, so it ends with that example's lines and its closing line.
  EXPECT_EQ(Find(example_log, "Starting test_3"), -1);
  EXPECT_EQ(Find(example_log, "Finished test_11"), -1);
  EXPECT_EQ(Find(example_log, "Starting test_12"), -1);
  ASSERT_FALSE(example_log.empty());
  EXPECT_EQ(example_log.front(), "Signal processing in this application is built on");
  const long last = Find(example_log, "Finished test_12");
  ASSERT_GE(last, 0);
  EXPECT_EQ(Find(example_log, "Info(MAIN): end"), last - 1);
  EXPECT_EQ(static_cast<size_t>(last + 2), example_log.size());
  // Examples 9 and 10 log into "log_file.txt", which example 9 truncates at its first line; the
  // channelizer's framing line comes before it switches the file.
  EXPECT_EQ(Find(filter_log, "Starting test_9"), -1);
  at = 0;
  for (const char* line : {"Fp1 = 44100, L_IFIR = 4", "Finished test_9", "Starting test_10",
                           "Finished test_10", "Starting test_11"}) {
    at = Find(filter_log, line, static_cast<size_t>(at));
    ASSERT_GE(at, 0) << line;
  }
  EXPECT_EQ(static_cast<size_t>(at + 1), filter_log.size());
}

TEST_F(ExampleTest, RunsEveryStepBetweenItsFramingLines) {
  ASSERT_TRUE(kStdinAtEnd);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SglE::RunExamples(0, nullptr), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Finished SolveMatrix test\nPress ENTER"), std::string::npos);
  EXPECT_NE(console.find("Fs = 16000, Fs2 = 48000\n"), std::string::npos);
  // The channelizer's lines and the two framing lines after it stay off the console.
  EXPECT_EQ(console.find("Finished test_11"), std::string::npos);
  EXPECT_EQ(console.find("Starting test_12"), std::string::npos);
  EXPECT_EQ(console.find("Fsymb = 1500"), std::string::npos);
  EXPECT_NE(console.find("Finished test_12\nPress ENTER"), std::string::npos);
  ExpectFraming(ReadLines("SglElib_test_log.txt"), ReadLines("log_file.txt"),
                ReadLines("log_file.log"));
}

// A negative result of the QPSK exercise replaces its "Finished" line by a counted error line,
// and the sequence goes on.
TEST_F(ExampleTest, FailedExerciseWritesItsErrorLineAndTheSequenceGoesOn) {
  ASSERT_TRUE(kStdinAtEnd);
  std::filesystem::remove("matlab/cw3_zad3_h2.coef");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SglE::RunExamples(0, nullptr), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Error: Failed test_KVALT_cw_3\nPress ENTER"), std::string::npos);
  const std::vector<std::string> main_log = ReadLines("SglElib_test_log.txt");
  const long started = Find(main_log, "Starting test_KVALT_cw_3");
  ASSERT_GE(started, 0);
  const long refused =
      Find(main_log, "Error: No cw3_zad3_h2.coef: aboarding", static_cast<size_t>(started));
  ASSERT_GT(refused, started);
  const long failed = Find(main_log, "Error: Failed test_KVALT_cw_3", static_cast<size_t>(refused));
  ASSERT_GT(failed, refused);
  EXPECT_EQ(main_log[static_cast<size_t>(failed + 1)], "");
  EXPECT_EQ(main_log[static_cast<size_t>(failed + 2)], "Starting test_1");
  EXPECT_EQ(Find(main_log, "Finished test_KVALT_cw_3"), -1);
  EXPECT_GE(Find(ReadLines("log_file.log"), "Finished test_12"), 0);
}

struct ProgramCase {
  const char* name;
  bool close_stdin;
};

class ProgramTest : public ExampleTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramTest, WholeProgramEndsInTimeWithItsLogs) {
  ASSERT_EQ(RunProgram({SGL_EXAMPLES_PROGRAM}, GetParam().close_stdin, 120), 0);
  ExpectFraming(ReadLines("SglElib_test_log.txt"), ReadLines("log_file.txt"),
                ReadLines("log_file.log"));
  // Every input file is intact: nothing read a key out of a data file.
  EXPECT_EQ(std::filesystem::file_size("test.wav"), 44u + 2u * 20000u);
}

INSTANTIATE_TEST_SUITE_P(
    Stdin, ProgramTest, ::testing::Values(ProgramCase{"AtEnd", false}, ProgramCase{"Closed", true}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sgltest
