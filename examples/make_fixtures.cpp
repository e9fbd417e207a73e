// Writes the input files of the example program into a directory:  make_fixtures <dir>
// Every signal comes from the library's own generator blocks and fixed shift-register states, so
// the files are the same on every run. A list of what was written, with the parameters used,
// goes to "fixtures.txt" there.
#include "fixtures/fixture_kit.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Directories the examples read from; the examples never create them.
const char* const kInputDirectories[] = {"waves", "matlab", "coef", "c:/Varnok_2004/Input"};

// One generator per topic, in the order their lines appear in the record.
const fixtures::Generator kGenerators[] = {
    fixtures::WriteWaveExampleInputs,  fixtures::WriteRawFloatInput,
    fixtures::WriteFilterInputs,       fixtures::WriteFdmInputs,
    fixtures::WriteResamplerInputs,    fixtures::WriteQpskExerciseInputs,
    fixtures::WriteMultichannelInputs,
};

}  // namespace

int main(int argc, char** argv) {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::errors_only);
  if (argc != 2 || argv[1][0] == '\0') {
    Sgl::LogError("make_fixtures") << "Usage: make_fixtures <directory>" << std::endl;
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (!error) std::filesystem::current_path(argv[1], error);
  for (const char* directory : kInputDirectories)
    if (!error) std::filesystem::create_directories(directory, error);
  if (error) {
    Sgl::LogError("make_fixtures")
        << "Cannot use directory " << argv[1] << ": " << error.message() << std::endl;
    return 1;
  }

  bool ok = true;
  std::ofstream record("fixtures.txt", std::ios::trunc);
  for (fixtures::Generator generate : kGenerators) ok = generate(record) && ok;
  record.close();
  if (!record) {
    Sgl::LogError("make_fixtures") << "Cannot write fixtures.txt" << std::endl;
    ok = false;
  }
  return ok ? 0 : 1;
}
