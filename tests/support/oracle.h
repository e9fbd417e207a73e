// Reference computations in Python (numpy/scipy), so tests can compare the library's numeric
// code with an independent implementation on generated data.
#pragma once

#include <sys/types.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace sgltest {

// Thrown when a reference cannot be computed (no interpreter, no numpy, a script error). It
// ends the test that asked with the reason, before anything reads a missing reference.
class OracleFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One interpreter running tests/oracle/oracle_io.py, started at the first request and asked
// for every reference after that: a suite pays for the start of numpy and scipy once.
class Oracle {
 public:
  // `command`: the interpreter and its arguments (the server script included).
  explicit Oracle(std::vector<std::string> command);
  ~Oracle();
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  // compute(inputs, args) of tests/oracle/<script>, as numbers in order.
  std::vector<double> Run(const std::string& script, const std::vector<std::vector<double>>& inputs,
                          const std::vector<std::string>& args);

  // Debian's /usr/bin/python3 with the scripts of tests/oracle, shared by the whole process.
  static Oracle& Shared();

 private:
  void Start();
  void Stop();
  void Send(const std::string& text);
  std::string ReadLine();
  [[noreturn]] void Fail(const std::string& reason);
  [[noreturn]] void Died(const std::string& script);

  std::vector<std::string> command_;
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string buffer_;
};

// Oracle::Shared().Run(...): throws OracleFailure on any failure.
std::vector<double> RunOracle(const std::string& script,
                              const std::vector<std::vector<double>>& inputs,
                              const std::vector<std::string>& args = {});

}  // namespace sgltest
