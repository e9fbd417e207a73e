// Linear-solver checks on one fixed system whose exact solution is (0, 1, 0).
#include "SglE_examples.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// Default stream format, elements joined by "," without blanks.
template <typename Vector>
std::string Join(const Vector& values) {
  std::ostringstream text;
  for (size_t k = 0; k < values.size(); ++k) {
    // The comma goes before each element except the first, so {1, 1, 1} gives "1,1,1" and an empty
    // vector gives an empty string.
    if (k > 0) text << ",";
    text << values[k];
  }
  return text.str();
}

template <typename Value>
void LogSystem(const std::vector<std::vector<Value>>& A, const std::vector<Value>& B) {
  Sgl::log << "A=[" << std::endl;
  for (const auto& row : A) Sgl::log << "    [" << Join(row) << "]" << std::endl;
  Sgl::log << "  ]" << std::endl;
  Sgl::log << "B_in = [" << Join(B) << "]" << std::endl;
}

template <typename Value>
std::vector<std::vector<Value>> FixedMatrix() {
  // The middle column and the right-hand side are all ones, so (0, 1, 0) solves each row: 3*0 +
  // 1*1 + 1*0 = 1. 0.5 and 1.5 are exact in binary but 0.1 is not; the L suffix keeps a Value
  // wider than double from inheriting double's rounding.
  return {{Value(3), Value(1), Value(1)},
          {Value(0.5), Value(1), Value(1.5)},
          {Value(0.1L), Value(1), Value(0.1L)}};
}

}  // namespace

// Returns 0 for every mode; the outcome shows only in the log.
int test_SolveMatrix(int mode) {
  const std::vector<Sgl::Float_vector> A_in = FixedMatrix<Sgl::Float>();
  const Sgl::Float_vector B_in = {1, 1, 1};
  // Stays empty when no solver runs, so an unsupported mode logs "X = []".
  Sgl::Float_vector X;
  LogSystem(A_in, B_in);
  switch (mode) {
    case 0:
      Sgl::log << "Sgl::f::SolveMatrixEqu(A_in, X, B_in);" << std::endl;
      Sgl::f::SolveMatrixEqu(A_in, X, B_in);
      break;
    case 1:
      Sgl::log << "Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in);" << std::endl;
      Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in);
      break;
    default: Sgl::LogInfo("test_SolveMatrix") << "unsupported mode" << std::endl; break;
  }
  Sgl::log << "X = [" << Join(X) << "]" << std::endl;
  return 0;
}

int test_SolveMatrix_prec(int mode) {
  const std::vector<Sgl::Prec_Float_vector> A_in = FixedMatrix<Sgl::Prec_Float>();
  const Sgl::Prec_Float_vector B_in = {1, 1, 1};
  Sgl::Prec_Float_vector X;
  LogSystem(A_in, B_in);
  // Modes 0 to 2 reach the solver unchanged as its fourth argument; others skip it and leave X
  // empty.
  if (mode >= 0 && mode <= 2) {
    Sgl::log << "Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in, " << mode << ");" << std::endl;
    Sgl::f::SolveMatrixEqu_prec(A_in, X, B_in, mode);
  } else {
    Sgl::LogInfo("test_SolveMatrix_prec") << "unsupported mode" << std::endl;
  }
  Sgl::log << "X = [" << Join(X) << "]" << std::endl;
  return 0;
}
