#include "oracle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace sgltest {
namespace {

// Arguments are produced by the tests themselves, but quote them anyway so a space or a
// shell character in a path can never change the command.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string TempInputName(size_t index) {
  static unsigned call_counter = 0;
  std::ostringstream name;
  name << "oracle_in_" << getpid() << "_" << call_counter++ << "_" << index << ".txt";
  return name.str();
}

}  // namespace

std::vector<double> RunOracle(const std::string& script,
                              const std::vector<std::vector<double>>& inputs,
                              const std::vector<std::string>& args) {
  std::vector<std::string> input_files;
  std::string command = ShellQuote(SGL_PYTHON) + " " + ShellQuote(std::string(SGL_ORACLE_DIR) + "/" + script);
  for (size_t i = 0; i < inputs.size(); ++i) {
    input_files.push_back(TempInputName(i));
    std::ofstream file(input_files.back());
    file.precision(17);
    for (double value : inputs[i]) file << value << '\n';
    command += " " + ShellQuote(input_files.back());
  }
  for (const std::string& arg : args) command += " " + ShellQuote(arg);

  std::vector<double> result;
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start " << command;
  } else {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    int status = pclose(pipe);
    if (status != 0) {
      ADD_FAILURE() << "reference script failed (status " << status << "): " << command;
    } else {
      std::istringstream numbers(output);
      double value;
      while (numbers >> value) result.push_back(value);
      if (!numbers.eof()) {
        ADD_FAILURE() << "reference script printed something that is not a number: " << command;
        result.clear();
      }
    }
  }
  for (const std::string& name : input_files) std::remove(name.c_str());
  return result;
}

}  // namespace sgltest
