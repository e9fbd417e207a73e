// Runs one test case in a child process under a 2 GB address-space limit: an allocation without
// bound (std::bad_alloc, a crash) then fails that case only, never the whole suite. Under
// AddressSanitizer the limit is left out (its shadow memory reserves far more address space),
// but the case still runs in a child.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Sgl_clocks.h"
#include "diagram_parts.h"
#include "log_capture.h"

#if defined(__SANITIZE_ADDRESS__)
#define SGL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SGL_TEST_UNDER_ASAN 1
#endif
#endif

namespace sgltest {

constexpr rlim_t kBoundedAddressSpace = rlim_t{2} << 30;

inline void LimitAddressSpace() {
#ifndef SGL_TEST_UNDER_ASAN
  const struct rlimit limit = {kBoundedAddressSpace, kBoundedAddressSpace};
  setrlimit(RLIMIT_AS, &limit);
#endif
}

// The child's side: runs `check` (empty result: the case holds; otherwise what went wrong,
// written to stderr) and ends the child with code 0 or 1. An exception counts as a failure.
[[noreturn]] inline void RunBoundedCase(const std::function<std::string()>& check) {
  LimitAddressSpace();
  std::string failure;
  try {
    failure = check();
  } catch (const std::exception& e) {
    failure = std::string("exception out of the library: ") + e.what();
  } catch (...) {
    failure = "unknown exception out of the library";
  }
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

// An argument the library refuses: the error line it must give (source and exact message) and
// `run`, which builds the block on `master`, runs a diagram through it and returns "" when the
// diagram ran as the refusal path says, otherwise what went wrong.
struct RefusalCase {
  std::string name;
  std::string source;
  std::string message;
  std::function<std::string(Sgl::Clock_ptr master)> run;
};

// Names the case in test listings.
inline void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The child's check of a refusal case.
inline std::string RunRefusal(const RefusalCase& c) {
  LogCapture log;
  std::string failure = c.run(Sgl::Clock::CreateMasterClock());
  bool found = false;
  for (const LogLine& line : log.lines())
    found = found || (line.is_error && line.source == c.source && line.message == c.message);
  if (!found) failure += " no error line \"" + c.source + "\": \"" + c.message + "\"";
  if (!failure.empty()) failure += "\nlog:\n" + log.Dump();
  Sgl::Clock::FreeClocks();
  return failure;
}

// Plays `frames` (`lines` values a cycle) into port `in` of `block` for `cycles` master cycles
// and returns what its port `out` emitted, in arrival order; a failed connection goes to `why`.
template <typename BlockType>
std::vector<Sgl::Float> PlayThrough(Sgl::Clock_ptr master, BlockType& block, const char* in,
                                    unsigned lines, const char* out,
                                    const std::vector<Sgl::Float>& frames, unsigned long cycles,
                                    std::string& why) {
  PlaybackSource source(master, lines, frames);
  RecordingSink sink(static_cast<unsigned>(block.Output(out).Outputs.size()));
  if (!(source.Output("out") >> block.Input(in))) why += std::string(" cannot feed ") + in;
  if (!(block.Output(out) >> sink.Input("in"))) why += std::string(" cannot take ") + out;
  Sgl::Clock::Execute(master, cycles);
  return sink.All();
}

// "" when `got` equals `want`, otherwise both.
// `block` (on `master`), built with the fallback of a refused argument, emits on port `out` what
// `reference` (on its own master `reference_master`, built with the fallback itself) emits for
// the same noise on port `in` (`lines` lines).
template <typename BlockType>
std::string SameAsReference(Sgl::Clock_ptr master, BlockType& block,
                            Sgl::Clock_ptr reference_master, BlockType& reference, unsigned lines,
                            const char* in = "in", const char* out = "out") {
  const std::vector<Sgl::Float> x = Noise(16 * lines, 5);
  std::string why;
  const std::vector<Sgl::Float> got = PlayThrough(master, block, in, lines, out, x, 16, why);
  const std::vector<Sgl::Float> want =
      PlayThrough(reference_master, reference, in, lines, out, x, 16, why);
  if (want.empty()) why += " the reference emitted nothing";
  if (got != want) why += " the block does not do what the reference does";
  return why;
}

// The line-count refusal of the block kit.
inline std::string LinesMessage(const std::string& count, const std::string& fallback) {
  return "number of lines (=" + count + ") must be at most 65536 - built with " + fallback +
         " instead";
}

inline std::string SameValues(const std::vector<Sgl::Float>& got,
                              const std::vector<Sgl::Float>& want) {
  if (got == want) return "";
  auto text = [](const std::vector<Sgl::Float>& v) {
    std::string s;
    for (Sgl::Float x : v) s += std::to_string(x) + " ";
    return s;
  };
  return " emitted [" + text(got) + "] instead of [" + text(want) + "]";
}

}  // namespace sgltest

// Passes when `check` (a callable returning std::string) returns "" in a bounded child.
#define EXPECT_BOUNDED(check) \
  EXPECT_EXIT(::sgltest::RunBoundedCase(check), ::testing::ExitedWithCode(0), "")

// Passes when the refusal case holds in a bounded child.
#define EXPECT_REFUSAL(refusal_case) \
  EXPECT_BOUNDED([&] { return ::sgltest::RunRefusal(refusal_case); })
