// The program's fixed sequence and its framing lines.
#include "Main.h"
#include "SglE_examples.h"

namespace SglE {

namespace {

int SolveMatrixChecks(int, char**) {
  for (int mode = 0; mode <= 2; ++mode) test_SolveMatrix(mode);
  for (int mode = 0; mode <= 3; ++mode) test_SolveMatrix_prec(mode);
  return 0;
}

int SymbolMapperCheck(int, char**) { return test_SymbolMapper(); }
int Example2(int, char**) { return test_2(); }
int Example3(int, char**) { return test_3(); }
int Example4(int, char**) { return test_4(); }
int Example7(int, char**) { return test_7(); }
int Example8(int, char**) { return test_8(); }

const SequenceEntry kSequence[] = {
    {"SolveMatrix test", SolveMatrixChecks, false},
    {"SymbolMapper test", SymbolMapperCheck, false},
    {"test_1", test_1, false},
    {"test_2", Example2, false},
    {"test_3", Example3, false},
    {"test_4", Example4, false},
    {"test_7", Example7, false},
    {"test_8", Example8, false},
};

}  // namespace

const SequenceEntry* Sequence(std::size_t& count) {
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
    if (step.checked && result < 0) {
      Sgl::log << Sgl::e::LogMode::Error << "Failed " << step.name << std::endl << std::endl;
    } else {
      Sgl::log << Sgl::e::LogMode::pause << "Finished " << step.name << std::endl << std::endl;
    }
  }
  return 0;
}

}  // namespace SglE
