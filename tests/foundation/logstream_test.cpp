// The global log stream: line formats, the key wait, output flags, error counts and the user
// callback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "log_capture.h"

namespace {

using Sgl::e::LogMode;
using Sgl::e::LogState;

// A missing file and an empty one both give an empty string; use FileExists to tell them apart.
// The file is opened separately from the log's own stream, so only text already flushed by the log
// is seen.
std::string ReadFile(const std::string& name) {
  std::ifstream file(name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// F_OK asks only whether the name exists, not whether the file can be read or written.
bool FileExists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

// Tests of this area run in parallel processes in one directory: names carry the process id.
std::string Unique(const std::string& name) { return std::to_string(getpid()) + "_" + name; }
const std::string kLogA = Unique("log_a.txt");
const std::string kLogB = Unique("log_b.txt");
const std::string kKeys = Unique("stdin_keys.txt");
const std::string kNoDir = Unique("no_such_dir");

// Console-mode log with standard input taken from a scratch file (so a key wait reads from it
// and never from a terminal) and standard output captured. Restores everything afterwards.
class ConsoleLog : public ::testing::Test {
 protected:
  // The log is global, so its settings are saved before anything is changed. The callback goes
  // first, so that one installed elsewhere cannot see or suppress lines of these tests.
  void SetUp() override {
    saved_state_ = Sgl::log.GetLogState();
    saved_callback_ = Sgl::log.GetLogFunctionPtr();
    Sgl::log.SetLogFunctionPtr(nullptr);
    Sgl::log.SetLogState(LogState::console);
    // Passing true returns the error count and sets it back to zero, so each test counts from 0.
    Sgl::log.NoOfErrors(true);
    // The duplicate keeps the original standard input open while descriptor 0 points at the
    // scratch file.
    saved_stdin_ = dup(0);
    SetInput("");
  }
  void TearDown() override {
    // A test that leaves early through ASSERT can still be capturing. Ending the capture here
    // matters because googletest allows only one capture of standard output at a time.
    if (capturing_) Output();
    std::remove(kKeys.c_str());
    // Unread keys sit in the buffer of the C stream, which dup2 does not touch. Without the purge
    // a later reader would get them from the restored input.
    __fpurge(stdin);
    // This also reopens descriptor 0 when the test has closed it.
    dup2(saved_stdin_, 0);
    close(saved_stdin_);
    // The end-of-file and error marks belong to the stream, not to the descriptor, and would
    // outlast the switch.
    clearerr(stdin);
    Sgl::log.SetLogState(saved_state_);
    Sgl::log.SetLogFunctionPtr(saved_callback_);
    Sgl::log.SetLogFileName("");
  }
  // Standard input now holds exactly `keys`.
  void SetInput(const std::string& keys) {
    {
      // The inner block closes the writer, so the keys are on disk before the file is opened for
      // reading.
      std::ofstream file(kKeys, std::ios::trunc);
      file << keys;
    }
    int fd = open(kKeys.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The purge drops keys left from the previous input, and the clearerr below drops its
    // end-of-file mark; otherwise a key wait could read an old key or fail at once.
    __fpurge(stdin);
    dup2(fd, 0);
    close(fd);
    clearerr(stdin);
  }
  void Capture() {
    // Text printed earlier is pushed out to the real output first, or it would turn up in the
    // captured text.
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    capturing_ = true;
  }
  std::string Output() {
    // The last text may still be in the stream's buffer and has to reach the capture before it
    // ends. Clearing the flag keeps TearDown from ending the same capture twice.
    fflush(stdout);
    capturing_ = false;
    return ::testing::internal::GetCapturedStdout();
  }

  LogState saved_state_ = LogState::console;
  Sgl::Message_callback_ptr saved_callback_ = nullptr;
  // Holds the duplicate of the original descriptor 0 from SetUp to TearDown, which closes it.
  int saved_stdin_ = -1;
  bool capturing_ = false;
};

struct LineCase {
  const char* what;
  void (*write)();
  const char* console;  // exact console text
  // Checked by looking at which of two prepared keys is read next.
  bool waits;           // one key consumed
};

// The rows fix the line grammar. Text with no second part is printed bare; a switch to the second
// part adds "Info", with the first part in brackets if it is not empty. Errors get their prefix
// with or without a second part. A waiting line is followed by the prompt, which has no newline of
// its own.
const LineCase kLineCases[] = {
    {"plain text", [] { Sgl::log << "Starting test_1" << std::endl; }, "Starting test_1\n", false},
    {"info with source",
     [] { Sgl::log << "Sgl::Clock::Execute" << LogMode::second << "cycles " << 12 << std::endl; },
     "Info(Sgl::Clock::Execute): cycles 12\n", false},
    {"info without source", [] { Sgl::log << LogMode::second << "only message" << std::endl; },
     "Info: only message\n", false},
    {"empty line", [] { Sgl::log << std::endl; }, "\n", false},
    {"error with message",
     [] {
       Sgl::log << LogMode::Error << "Sgl::f::MakeDir" << LogMode::second
                << "Could not create directory" << std::endl;
     },
     "Error(Sgl::f::MakeDir): Could not create directory\nPress ENTER", true},
    {"error without message", [] { Sgl::log << LogMode::Error << "Failed test" << std::endl; },
     "Error: Failed test\nPress ENTER", true},
    {"error, both parts empty", [] { Sgl::log << LogMode::Error << std::endl; }, "Press ENTER",
     true},
    {"error with pause_off",
     [] {
       // Error turns the key wait on, and pause_off after it turns the wait off again while the
       // line remains an error.
       Sgl::log << LogMode::Error << LogMode::pause_off << "src" << LogMode::second << "m"
                << std::endl;
     },
     "Error(src): m\n", false},
    {"info with pause", [] { Sgl::log << LogMode::pause << "Finished" << std::endl; },
     "Finished\nPress ENTER", true},
    {"Info after Error: info line, no pause",
     [] {
       // Info takes back both the error prefix and the wait, but the text already written stays
       // and becomes the source.
       Sgl::log << LogMode::Error << "a" << LogMode::Info << LogMode::second << "b" << std::endl;
     },
     "Info(a): b\n", false},
    {"first switches back",
     [] { Sgl::log << "a" << LogMode::second << "b" << LogMode::first << "c" << std::endl; },
     "Info(ac): b\n", false},
    {"pause after Error stays",
     [] { Sgl::log << LogMode::Error << LogMode::pause << "x" << std::endl; },
     "Error: x\nPress ENTER", true},
};

TEST_F(ConsoleLog, LineFormatsAndKeyWaits) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.what);
    // Refilled for every row, because the check at the end of a row takes a key even when the line
    // did not wait.
    SetInput("kz");
    Capture();
    c.write();
    EXPECT_EQ(Output(), c.console);
    // A wait reads exactly one character: 'k' gone, 'z' next.
    EXPECT_EQ(std::getchar(), c.waits ? 'z' : 'k');
  }
}

TEST_F(ConsoleLog, LineStateResetsAfterNewline) {
  Capture();
  Sgl::log << LogMode::Error << "e" << LogMode::second << "m" << std::endl;
  Sgl::log << "next" << std::endl;  // information, first part, no pause
  // The second line follows the prompt directly, since the prompt does not end in a newline. If
  // the error state were kept, "next" would carry a prefix and a second prompt.
  EXPECT_EQ(Output(), "Error(e): m\nPress ENTERnext\n");
}

TEST_F(ConsoleLog, KeyWaitReturnsAtEndOfInputAndOnClosedInput) {
  SetInput("");  // exhausted input
  Capture();
  Sgl::log << LogMode::Error << "a" << std::endl;
  Sgl::log << LogMode::pause << "b" << std::endl;
  // With the descriptor closed, reading fails with an error instead of reaching end of file. Both
  // ways must end the wait, or an unattended program would hang.
  close(0);  // read error
  Sgl::log << LogMode::Error << "c" << std::endl;
  EXPECT_EQ(Output(), "Error: a\nPress ENTERb\nPress ENTERError: c\nPress ENTER");
  // Three lines waited but only two were errors: a pause on an information line does not add to
  // the count.
  EXPECT_EQ(Sgl::log.NoOfErrors(false), 2);
}

TEST_F(ConsoleLog, FormattingStatePersistsAcrossLines) {
  Capture();
  // The format flags belong to the stream and not to the line, so the second value is also printed
  // with two decimals.
  Sgl::log << std::fixed << std::setprecision(2) << 1.0 / 3 << std::endl;
  Sgl::log << 2.0 / 3 << std::endl;
  // The log is shared by the whole process, so the default number format is put back for later
  // tests. No line end is sent, so this prints nothing.
  Sgl::log << std::defaultfloat << std::setprecision(6);
  EXPECT_EQ(Output(), "0.33\n0.67\n");
}

TEST_F(ConsoleLog, ErrorsOnlyDropsInformationEverywhere) {
  // Static, because a lambda without captures can reach it and only such a lambda converts to the
  // callback pointer. It is reset on the next line since it outlives a single run of the test.
  static int calls;
  calls = 0;
  Sgl::log.SetLogFunctionPtr([](const std::string&, const std::string&, bool) {
    ++calls;
    return false;
  });
  Sgl::log.SetLogState(LogState::console | LogState::errors_only | LogState::user_function);
  Capture();
  // The information line must reach neither the console nor the callback, so the call count below
  // comes from the error alone.
  Sgl::log << "info" << LogMode::second << "dropped" << std::endl;
  Sgl::log << LogMode::Error << LogMode::pause_off << "err" << std::endl;
  EXPECT_EQ(Output(), "Error: err\n");
  EXPECT_EQ(calls, 1);
}

TEST_F(ConsoleLog, CallbackSuppressesOrPassesLines) {
  static std::vector<sgltest::LogLine> seen;
  // The callback returns this value: true holds the line back, false lets it go on to the console.
  static bool suppress;
  seen.clear();
  Sgl::log.SetLogFunctionPtr(
      [](const std::string& source, const std::string& message, bool is_error) {
        seen.push_back({source, message, is_error});
        return suppress;
      });

  // Installed but flag not set: never called.
  suppress = true;
  Capture();
  Sgl::log << "a" << std::endl;
  EXPECT_EQ(Output(), "a\n");
  EXPECT_TRUE(seen.empty());

  Sgl::log.SetLogState(LogState::console | LogState::user_function);
  // The suppressed error must leave both keys unread, which is why 'k' is still first further
  // down.
  SetInput("kz");
  Capture();
  Sgl::log << LogMode::Error << "src" << LogMode::second << "msg"
           << std::endl;  // suppressed: no wait
  Sgl::log << "i" << LogMode::second << "j" << std::endl;
  suppress = false;
  Sgl::log << "shown" << std::endl;
  EXPECT_EQ(Output(), "shown\n");
  EXPECT_EQ(std::getchar(), 'k');
  // One call for each of the three lines, the two suppressed ones and the one shown.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].source, "src");
  EXPECT_EQ(seen[0].message, "msg");
  EXPECT_TRUE(seen[0].is_error);
  EXPECT_EQ(seen[1].source, "i");
  EXPECT_FALSE(seen[1].is_error);
  EXPECT_EQ(Sgl::log.NoOfErrors(false), 1);  // a suppressed error still counts
}

TEST_F(ConsoleLog, CallbackThatLogsDoesNotRecurse) {
  static int calls;
  calls = 0;
  Sgl::log.SetLogFunctionPtr([](const std::string&, const std::string&, bool) {
    ++calls;
    // Logging from inside the callback is dropped: the inner text is not printed, does not call
    // the callback again and does not count as an error. Without that rule this lambda would call
    // itself without end.
    Sgl::log << LogMode::Error << "inner" << std::endl;
    return false;
  });
  Sgl::log.SetLogState(LogState::console | LogState::user_function);
  Capture();
  Sgl::log << "outer" << std::endl;
  Sgl::log << "after" << std::endl;
  EXPECT_EQ(Output(), "outer\nafter\n");
  // One call for each outer line. The second shows that the guard against recursion is released
  // after the first.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Sgl::log.NoOfErrors(false), 0);
}

TEST_F(ConsoleLog, OffCountsErrorsButWritesNothing) {
  static int calls;
  calls = 0;
  Sgl::log.SetLogFunctionPtr([](const std::string&, const std::string&, bool) {
    ++calls;
    return false;
  });
  // With output off the callback is not called either; only the error count goes on.
  Sgl::log.SetLogState(LogState::off);
  Capture();
  for (int i = 0; i < 3; ++i)
    Sgl::log << LogMode::Error << "e" << LogMode::second << i << std::endl;
  Sgl::log << "info" << std::endl;
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(calls, 0);
  // The first call returns 3 and clears the count, so the second one returns 0.
  EXPECT_EQ(Sgl::log.NoOfErrors(true), 3);
  EXPECT_EQ(Sgl::log.NoOfErrors(false), 0);
}

TEST_F(ConsoleLog, ManipulatorOnOtherStreamIsIgnored) {
  std::ostringstream other;
  // The modifiers write nothing into a foreign stream and must not change the state of the global
  // log. Had Error leaked, the line below would get a prefix and a prompt.
  other << "a" << LogMode::Error << "b";
  other << LogMode::second;
  EXPECT_EQ(other.str(), "ab");
  Capture();
  Sgl::log << "still info" << std::endl;
  EXPECT_EQ(Output(), "still info\n");
}

TEST_F(ConsoleLog, UnknownManipulatorValueIsIgnored) {
  Capture();
  // The cast makes a value that the log does not handle as a mode. It prints no digits and does
  // not split the text, so "a" and "b" join.
  Sgl::log << "a" << static_cast<LogMode>(42) << "b" << std::endl;
  EXPECT_EQ(Output(), "ab\n");
}

// --- Log file --------------------------------------------------------------------------------

class FileLog : public ConsoleLog {
 protected:
  // The base part runs first because it saves the old state and selects the console; choosing
  // `file` before it would be overwritten.
  void SetUp() override {
    ConsoleLog::SetUp();
    // Leftovers from an earlier process with the same id would upset the checks for missing or
    // truncated files.
    for (const std::string& name : {kLogA, kLogB}) std::remove(name.c_str());
    Sgl::log.SetLogState(LogState::file);
  }
  void TearDown() override {
    ConsoleLog::TearDown();  // closes the log file
    for (const std::string& name : {kLogA, kLogB}) std::remove(name.c_str());
  }
};

TEST_F(FileLog, OpenedAtFirstLineTruncatedOnEachOpening) {
  {
    std::ofstream old(kLogA);
    old << "old content\n";
  }
  Sgl::log.SetLogFileName(kLogA);
  EXPECT_EQ(ReadFile(kLogA), "old content\n");  // not opened before the first line
  Sgl::log << "one" << std::endl;
  Sgl::log << LogMode::Error << "e" << LogMode::second << "two" << std::endl;
  // The error line is stored without the key prompt, which belongs to the console. The text can be
  // read while the log still has the file open, since each line ends in a flush.
  EXPECT_EQ(ReadFile(kLogA), "one\nError(e): two\n");

  // Other flags change while `file` stays: the open file is kept (not truncated).
  Sgl::log.SetLogState(LogState::file | LogState::errors_only);
  Sgl::log << LogMode::Error << "three" << std::endl;
  EXPECT_EQ(ReadFile(kLogA), "one\nError(e): two\nError: three\n");

  // File off and on again: truncated at the next line.
  Sgl::log.SetLogState(LogState::off);
  Sgl::log.SetLogState(LogState::file);
  // Switching the flag back on does not touch the file; truncation comes with the opening, and
  // that waits for the next line.
  EXPECT_EQ(ReadFile(kLogA), "one\nError(e): two\nError: three\n");
  Sgl::log << "four" << std::endl;
  EXPECT_EQ(ReadFile(kLogA), "four\n");

  // A new name closes the file; the next line opens (truncates) the new one.
  Sgl::log.SetLogFileName(kLogB);
  // Setting a name alone does not create the file.
  EXPECT_FALSE(FileExists(kLogB));
  Sgl::log << "five" << std::endl;
  EXPECT_EQ(ReadFile(kLogB), "five\n");
  EXPECT_EQ(ReadFile(kLogA), "four\n");

  // The same name again: reopened and truncated.
  Sgl::log.SetLogFileName(kLogA);
  Sgl::log << "six" << std::endl;
  EXPECT_EQ(ReadFile(kLogA), "six\n");
}

TEST_F(FileLog, AppendExtendsAndFileToFileAppendKeepsOpenFile) {
  {
    std::ofstream old(kLogA);
    old << "old\n";
  }
  Sgl::log.SetLogState(LogState::file_append);
  Sgl::log.SetLogFileName(kLogA);
  Sgl::log << "one" << std::endl;
  EXPECT_EQ(ReadFile(kLogA), "old\none\n");
  Sgl::log.SetLogState(LogState::off);
  // The file was closed by `off`, so this opening is a new one, and the earlier lines must survive
  // it.
  Sgl::log.SetLogState(LogState::file_append);
  Sgl::log << "two" << std::endl;
  EXPECT_EQ(ReadFile(kLogA), "old\none\ntwo\n");

  // file -> file_append keeps the file opened under `file`: with the name unlinked, a kept
  // stream writes to the old file and no new file appears.
  Sgl::log.SetLogState(LogState::file);
  Sgl::log.SetLogFileName(kLogB);
  Sgl::log << "x" << std::endl;
  // POSIX removes only the name; an open stream can still write to the unnamed file. ASSERT is
  // needed, as the check for a missing file below means nothing if the removal failed.
  ASSERT_EQ(std::remove(kLogB.c_str()), 0);
  Sgl::log.SetLogState(LogState::file_append);
  Sgl::log << "y" << std::endl;
  EXPECT_FALSE(FileExists(kLogB));
  // Dropping `file` closes it; the next opening creates the file again.
  Sgl::log.SetLogState(LogState::console);
  Sgl::log.SetLogState(LogState::file_append);
  Sgl::log << "z" << std::endl;
  EXPECT_EQ(ReadFile(kLogB), "z\n");
}

TEST_F(FileLog, NoNameOrBadPathWritesNoFileAndRetries) {
  // The console is on as well, to show that a failed opening does not cost the line its other
  // output.
  Sgl::log.SetLogState(LogState::file | LogState::console);
  Capture();
  Sgl::log << "no name" << std::endl;
  Sgl::log.SetLogFileName(kNoDir + "/log.txt");
  Sgl::log << "bad path" << std::endl;
  EXPECT_EQ(Output(), "no name\nbad path\n");  // console unaffected, nothing reported
  EXPECT_EQ(Sgl::log.NoOfErrors(false), 0);
  EXPECT_FALSE(FileExists(kNoDir));

  // The next line tries again: once the directory exists the file appears.
  ASSERT_TRUE(Sgl::f::MakeDir(kNoDir, ""));
  Sgl::log.SetLogState(LogState::file);
  // The name is not set again, so the log must have kept it and try the opening anew for this
  // line.
  Sgl::log << "now" << std::endl;
  EXPECT_EQ(ReadFile(kNoDir + "/log.txt"), "now\n");
  Sgl::log.SetLogFileName("");
  std::remove((kNoDir + "/log.txt").c_str());
  // rmdir removes only an empty directory, so the log file has to go first.
  rmdir(kNoDir.c_str());
}

TEST_F(FileLog, CallbackSuppressionKeepsLineOutOfFile) {
  Sgl::log.SetLogFileName(kLogA);
  Sgl::log.SetLogState(LogState::file | LogState::user_function);
  Sgl::log.SetLogFunctionPtr(
      [](const std::string& source, const std::string&, bool) { return source == "hide"; });
  Sgl::log << "hide" << std::endl;
  Sgl::log << "keep" << std::endl;
  EXPECT_EQ(ReadFile(kLogA), "keep\n");
}

// --- The test capture helper itself -------------------------------------------------------------

TEST(LogCaptureHelper, RecordsLinesAndRestoresState) {
  // There is no fixture here, so the test sets its own starting state. `off` differs from the
  // usual console state, which makes a missing restore visible.
  Sgl::log.SetLogState(LogState::off);
  {
    sgltest::LogCapture capture;
    Sgl::log << LogMode::Error << "Sgl::x" << LogMode::second << "bad " << 7 << std::endl;
    {
      // The nested capture takes the lines while it lives, and the outer one takes over again
      // afterwards. That is why the outer one ends with two lines and not three.
      sgltest::LogCapture inner;
      Sgl::log << "inner" << std::endl;
      EXPECT_EQ(inner.lines().size(), 1u);
    }
    Sgl::log << "info" << LogMode::second << "fine" << std::endl;
    EXPECT_EQ(capture.lines().size(), 2u) << capture.Dump();
    EXPECT_TRUE(capture.HasError("Sgl::x", "bad 7"));
    // The text matches but the line was information, so only Has may find it.
    EXPECT_FALSE(capture.HasError("info", "fine"));
    EXPECT_TRUE(capture.Has("info", "fine"));
    EXPECT_EQ(capture.ErrorCount(), 1u);
  }
  EXPECT_EQ(Sgl::log.GetLogState(), LogState::off);
  EXPECT_EQ(Sgl::log.GetLogFunctionPtr(), nullptr);
  // Later tests in this process expect the console state again.
  Sgl::log.SetLogState(LogState::console);
}

}  // namespace
