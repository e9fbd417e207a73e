// A scratch directory per test holding freshly generated example inputs, and small process and
// file helpers for the example tests.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SglE_examples.h"
#include "log_capture.h"

extern char** environ;

namespace sgltest {

// Runs `argv` with its standard input from the null device, or with it closed, for at most
// `seconds`; returns its exit status, or -1 when it did not end in time or could not start.
inline int RunProgram(const std::vector<std::string>& argv, bool close_stdin, int seconds) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (close_stdin)
    posix_spawn_file_actions_addclose(&actions, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "program_stdout.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "program_stderr.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Index of the first line equal to `line` at or after `from`, or -1.
inline long Find(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
  for (size_t k = from; k < lines.size(); ++k)
    if (lines[k] == line) return static_cast<long>(k);
  return -1;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Graphviz parses the file (its canonical output goes to the scratch directory).
inline bool DotAccepts(const std::string& path) {
  return std::filesystem::exists(path) &&
         RunProgram({"/usr/bin/dot", "-Tcanon", path}, false, 60) == 0;
}

// A 44-byte PCM wave header written by hand (not by the library), followed by `frames` zero
// samples of 16 bits: lets a test give the examples rates the generator never writes.
inline void WriteSilentWave(const std::string& path, uint32_t rate, uint16_t channels,
                            uint32_t frames) {
  auto u32 = [](std::ofstream& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.put(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  auto u16 = [](std::ofstream& out, uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  const uint32_t data = frames * channels * 2u;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("RIFF", 4);
  u32(out, 36 + data);
  out.write("WAVEfmt ", 8);
  u32(out, 16);
  u16(out, 1);
  u16(out, channels);
  u32(out, rate);
  u32(out, rate * channels * 2u);
  u16(out, static_cast<uint16_t>(channels * 2u));
  u16(out, 16);
  out.write("data", 4);
  u32(out, data);
  for (uint32_t k = 0; k < data; ++k) out.put('\0');
}

// Copies the inputs ctest generated once for the whole run (its setup test) into `dir`, or runs
// the generator there when they are missing or older than the generator (a test binary run on
// its own).
inline bool FillWithInputs(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path generated = SGL_EXAMPLE_INPUTS;
  std::error_code error;
  const fs::path record = generated / "fixtures.txt";
  const bool current =
      fs::exists(record, error) &&
      fs::last_write_time(record, error) >= fs::last_write_time(SGL_MAKE_FIXTURES, error) && !error;
  if (!current) return RunProgram({SGL_MAKE_FIXTURES, dir.string()}, false, 60) == 0;
  fs::copy(generated, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
           error);
  return !error;
}

// Each test works in a directory of its own under the area's scratch directory, filled by the
// fixture generator; the log settings an example changes are put back afterwards.
class ExampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    home_ = std::filesystem::current_path();
    dir_ = home_ / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(FillWithInputs(dir_));
    std::filesystem::current_path(dir_);
    saved_state_ = Sgl::log.GetLogState();
    saved_callback_ = Sgl::log.GetLogFunctionPtr();
  }
  void TearDown() override {
    Sgl::Clock::FreeClocks();
    Sgl::log.SetLogState(saved_state_);
    Sgl::log.SetLogFunctionPtr(saved_callback_);
    std::filesystem::current_path(home_);
  }
  std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }

  std::filesystem::path home_;
  std::filesystem::path dir_;
  Sgl::e::LogState saved_state_ = Sgl::e::LogState::off;
  Sgl::Message_callback_ptr saved_callback_ = nullptr;
};

}  // namespace sgltest
