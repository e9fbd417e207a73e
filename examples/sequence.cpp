// The program's fixed sequence and its framing lines.
#include "Main.h"
#include "SglE_examples.h"

namespace SglE {

namespace {

// Runs a fixed table of checks and examples in order and logs a starting and an ending line around
// each. The small wrappers give functions without parameters the argc/argv signature that a table
// row's run member takes, while test_1, test_10 and test_11 are entered directly. RunExamples sets
// up the log, gets the table and its length from Sequence, and looks at a step's result where its
// row is marked checked.
int SolveMatrixChecks(int, char**) {
  for (int mode = 0; mode <= 2; ++mode) test_SolveMatrix(mode);
  for (int mode = 0; mode <= 3; ++mode) test_SolveMatrix_prec(mode);
  return 0;
}

int SymbolMapperCheck(int, char**) { return test_SymbolMapper(); }
int QpskExercise(int, char**) { return test_KVALT_cw_3(); }
int Example2(int, char**) { return test_2(); }
int Example3(int, char**) { return test_3(); }
int Example4(int, char**) { return test_4(); }
int Example5(int, char**) { return test_5(); }
int Example6(int, char**) { return test_6(); }
int Example7(int, char**) { return test_7(); }
int Example8(int, char**) { return test_8(); }
int Example9(int, char**) { return test_9(); }
int Example12(int, char**) { return test_12(); }

const SequenceEntry kSequence[] = {
    {"SolveMatrix test", SolveMatrixChecks, false},
    {"SymbolMapper test", SymbolMapperCheck, false},
    {"test_KVALT_cw_3", QpskExercise, true},
    {"test_1", test_1, false},
    {"test_2", Example2, false},
    {"test_3", Example3, false},
    {"test_4", Example4, false},
    {"test_5", Example5, false},
    {"test_6", Example6, false},
    {"test_7", Example7, false},
    {"test_8", Example8, false},
    {"test_9", Example9, false},
    {"test_10", test_10, false},
    {"test_11", test_11, false},
    {"test_12", Example12, false},
};

}  // namespace

const SequenceEntry* Sequence(std::size_t& count) {
  // The length is computed from the table, so a new row needs no other change here.
  count = sizeof(kSequence) / sizeof(kSequence[0]);
  return kSequence;
}

int RunExamples(int argc, char** argv) {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file);
  Sgl::log.SetLogFileName("SglElib_test_log.txt");
  std::size_t count = 0;
  const SequenceEntry* steps = Sequence(count);
  for (std::size_t k = 0; k < count; ++k) {
    const SequenceEntry& step = steps[k];
    Sgl::log << "Starting " << step.name << std::endl;
    const int result = step.run(argc, argv);
    // A result of 0 or more counts as finished, and so does any result of an unchecked row, such
    // as the 1 that test_3 can return. A failure is logged and the loop goes on.
    if (step.checked && result < 0) {
      Sgl::log << Sgl::e::LogMode::Error << "Failed " << step.name << std::endl << std::endl;
    } else {
      Sgl::log << Sgl::e::LogMode::pause << "Finished " << step.name << std::endl << std::endl;
    }
  }
  return 0;
}

}  // namespace SglE
