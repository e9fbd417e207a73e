// The program's sequence: its steps, its framing lines and the log files they land in, called
// in-process and run as the program itself under a time limit.
#include <cstdio>

#include "Main.h"
#include "example_env.h"

namespace exampletest {
namespace {

// The examples turn console output on, and console lines that pause read a key: give them an
// exhausted standard input so every wait returns at once.
const bool kStdinAtEnd = std::freopen("/dev/null", "r", stdin) != nullptr;

TEST(SequenceTest, StepsInProgramOrder) {
  std::size_t count = 0;
  const SglE::SequenceEntry* steps = SglE::Sequence(count);
  const std::vector<std::string> expected = {"SolveMatrix test", "SymbolMapper test", "test_1", "test_2", "test_3",
                                                "test_4",           "test_7",            "test_8"};
  ASSERT_EQ(count, expected.size());
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(steps[k].name, expected[k]);
    EXPECT_FALSE(steps[k].checked) << k;
  }
}

// Framing lines of the first log file, in order; later ones follow the examples' settings.
void ExpectFraming(const std::vector<std::string>& main_log, const std::vector<std::string>& example_log) {
  long at = 0;
  for (const char* line : {"Starting SolveMatrix test", "Finished SolveMatrix test", "Starting SymbolMapper test",
                           "Finished SymbolMapper test", "Starting test_1", "Finished test_1", "Starting test_2",
                           "Finished test_2", "Starting test_3"}) {
    at = Find(main_log, line, static_cast<size_t>(at));
    ASSERT_GE(at, 0) << line;
    ++at;
  }
  // A "Finished" line is followed by an empty line.
  EXPECT_EQ(main_log[static_cast<size_t>(Find(main_log, "Finished test_2") + 1)], "");
  // The two-domain example switched to appending to "log_file.log"; the macro example then
  // truncated it at its first line, so it holds that example's lines, its closing line and the
  // decimation example after it.
  EXPECT_EQ(Find(example_log, "Starting test_3"), -1);
  const long finished = Find(example_log, "Finished test_7");
  ASSERT_GE(finished, 0);
  EXPECT_EQ(Find(example_log, "Info(MAIN): end"), finished - 1);
  const long next = Find(example_log, "Starting test_8", static_cast<size_t>(finished));
  ASSERT_GE(next, 0);
  const long last = Find(example_log, "Finished test_8", static_cast<size_t>(next));
  ASSERT_GE(last, 0);
  EXPECT_EQ(static_cast<size_t>(last + 2), example_log.size());
}

TEST_F(ExampleTest, RunsEveryStepBetweenItsFramingLines) {
  ASSERT_TRUE(kStdinAtEnd);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SglE::RunExamples(0, nullptr), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Finished SolveMatrix test\nPress ENTER"), std::string::npos);
  EXPECT_NE(console.find("Fs = 16000, Fs2 = 48000\n"), std::string::npos);
  ExpectFraming(ReadLines("SglElib_test_log.txt"), ReadLines("log_file.log"));
}

struct ProgramCase {
  const char* name;
  bool close_stdin;
};

class ProgramTest : public ExampleTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramTest, WholeProgramEndsInTimeWithItsLogs) {
  ASSERT_EQ(RunProgram({SGL_EXAMPLES_PROGRAM}, GetParam().close_stdin, 120), 0);
  ExpectFraming(ReadLines("SglElib_test_log.txt"), ReadLines("log_file.log"));
  // Every input file is intact: nothing read a key out of a data file.
  EXPECT_EQ(std::filesystem::file_size("test.wav"), 44u + 2u * 20000u);
}

INSTANTIATE_TEST_SUITE_P(Stdin, ProgramTest,
                         ::testing::Values(ProgramCase{"AtEnd", false}, ProgramCase{"Closed", true}),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace exampletest
