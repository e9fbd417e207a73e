// The fixed sequence of the example program.
#pragma once

#include <cstddef>

namespace SglE {

// One step of the sequence: its framing text and how it is called.
struct SequenceEntry {
  const char* name;         // "Starting <name>" / "Finished <name>"
  int (*run)(int, char**);  // the step; its result is looked at only where `checked`
  bool checked;             // a negative result gives "Failed <name>" instead of "Finished"
};

// The steps in the order the program runs them.
const SequenceEntry* Sequence(std::size_t& count);

// Sets the log to console and file output into "SglElib_test_log.txt" and runs every step
// between its framing lines. Returns 0.
int RunExamples(int argc, char** argv);

}  // namespace SglE
