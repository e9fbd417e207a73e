// Runs a reference computation in Python (numpy/scipy) so tests can compare the library's
// numeric blocks with an independent implementation on generated data.
#pragma once

#include <string>
#include <vector>

namespace sgltest {

// Runs tests/oracle/<script> with the interpreter of Debian's python3-numpy/python3-scipy.
// Each vector in `inputs` is written to a temporary text file (one number per line) whose path
// is passed as an argument, in order, followed by `args`. The script prints whitespace-separated
// numbers on standard output; they are returned in order. On any failure the test that called
// it is marked failed (ADD_FAILURE) and an empty vector is returned.
std::vector<double> RunOracle(const std::string& script,
                              const std::vector<std::vector<double>>& inputs,
                              const std::vector<std::string>& args = {});

}  // namespace sgltest
