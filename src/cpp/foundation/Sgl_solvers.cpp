// Gaussian elimination solvers for A·X = B in float, float-via-long-double and long double.
#include "Sgl_logstream.h"
#include "Sgl_misc.h"

#include <cmath>
#include <utility>

namespace Sgl {
namespace f {
namespace {

// Size mismatch and rows too short to hold Size values are refused with an error line.
template <typename Row>
bool CheckSystem(const char* source, const std::vector<Row>& A_in, size_t Size) {
  // Rows longer than Size are accepted, because CopySystem takes only the leading columns.
  if (A_in.size() != Size) {
    LogError(source) << "Size mismatch of matrix A_in and vector B_in" << std::endl;
    return false;
  }
  for (size_t i = 0; i < Size; ++i) {
    if (A_in[i].size() < Size) {
      LogError(source) << "Row " << i << " of matrix A_in is shorter than vector B_in" << std::endl;
      return false;
    }
  }
  return true;
}

// Elimination with partial pivoting (rows 0 .. Size-2) and back substitution, all in T.
template <typename T>
void EliminateAndSubstitute(std::vector<std::vector<T>>& A, std::vector<T>& B, std::vector<T>& X) {
  // Works on A and B in place and so destroys them; callers pass copies. For the rows (1, 2), (3,
  // 4) and B = (5, 6), the rows are swapped to make 3 the pivot, the factor 1/3 leaves 2/3 and 3
  // in the second row, and substitution gives X[1] = 4.5 and X[0] = -4.
  const size_t Size = B.size();
  // Written as row + 1 < Size because Size - 1 would wrap around for an empty system.
  for (size_t row = 0; row + 1 < Size; ++row) {
    size_t pivot_row = row;
    // max keeps the sign of the pivot, since it serves as the divisor below; only the comparisons
    // use magnitudes.
    T max = A[row][row];
    for (size_t i = row; i < Size; ++i) {
      if (std::fabs(A[i][row]) > std::fabs(max)) {
        max = A[i][row];
        pivot_row = i;
      }
    }
    if (pivot_row != row) {
      std::swap(A[row], A[pivot_row]);
      // The right-hand side has to move with its row, or the equations would change.
      std::swap(B[row], B[pivot_row]);
    }
    for (size_t i = row + 1; i < Size; ++i) {
      T factor = A[i][row] / max;
      A[i][row] = 0;
      // Starts right of the pivot column, whose entry has just been set to zero directly instead
      // of being left to rounding.
      for (size_t j = row + 1; j < Size; ++j) A[i][j] = A[i][j] - A[row][j] * factor;
      B[i] = B[i] - B[row] * factor;
    }
  }
  X.assign(Size, T(0));
  // Counts from Size - 1 down to 0; testing before the decrement keeps the unsigned index from
  // wrapping. Each X[n] needs the X[j] with larger index, hence the direction. The diagonal must
  // be non-zero, so the matrix must not be singular.
  for (size_t n = Size; n-- > 0;) {
    X[n] = B[n];
    for (size_t j = n + 1; j < Size; ++j) X[n] = X[n] - A[n][j] * X[j];
    X[n] = X[n] / A[n][n];
  }
}

// Copies the leading Size x Size part of A_in and B_in, converted to T.
template <typename T, typename Row, typename Vec>
void CopySystem(const std::vector<Row>& A_in, const Vec& B_in, std::vector<std::vector<T>>& A,
                std::vector<T>& B) {
  const size_t Size = B_in.size();
  A.assign(Size, std::vector<T>(Size));
  B.assign(Size, T(0));
  for (size_t i = 0; i < Size; ++i) {
    for (size_t j = 0; j < Size; ++j) A[i][j] = static_cast<T>(A_in[i][j]);
    B[i] = static_cast<T>(B_in[i]);
  }
}

// Eliminates column `row` from the rows below it (or, with all_rows, from every other row).
void EliminateColumn(std::vector<Prec_Float_vector>& A, Prec_Float_vector& B, size_t row,
                     Prec_Float max, bool all_rows) {
  // max must be the pivot already standing at A[row][row]. With all_rows, repeated calls leave a
  // diagonal matrix; without it, an upper triangular one that still needs back substitution.
  const size_t Size = B.size();
  for (size_t q = all_rows ? 0 : row + 1; q < Size; ++q) {
    if (q == row) continue;
    Prec_Float factor = A[q][row] / max;
    A[q][row] = 0;
    for (size_t j = row + 1; j < Size; ++j) A[q][j] = A[q][j] - A[row][j] * factor;
    B[q] = B[q] - B[row] * factor;
  }
}

}  // namespace

// All arithmetic stays in Float. The inputs are copied and not modified, and X keeps its old
// contents when the system is refused.
void SolveMatrixEqu(const std::vector<Float_vector>& A_in, Float_vector& X,
                    const Float_vector& B_in) {
  if (!CheckSystem("Sgl::f::SolveMatrixEqu", A_in, B_in.size())) return;
  std::vector<Float_vector> A;
  Float_vector B;
  CopySystem<Float>(A_in, B_in, A, B);
  EliminateAndSubstitute(A, B, X);
}

// Solves in long double and rounds to Float only when the result is copied out, which limits the
// build-up of rounding errors.
void SolveMatrixEqu_prec(const std::vector<Float_vector>& A_in, Float_vector& X_in,
                         const Float_vector& B_in) {
  if (!CheckSystem("Sgl::f::SolveMatrixEqu_prec", A_in, B_in.size())) return;
  std::vector<Prec_Float_vector> A;
  Prec_Float_vector B;
  Prec_Float_vector X;
  CopySystem<Prec_Float>(A_in, B_in, A, B);
  EliminateAndSubstitute(A, B, X);
  X_in.resize(X.size());
  for (size_t i = 0; i < X.size(); ++i) X_in[i] = static_cast<Float>(X[i]);
}

// use_pivoting selects no exchanges (0), row exchanges (1) or row and column exchanges (2). With
// another value the solution is set to zeros and no error is logged.
void SolveMatrixEqu_prec(const std::vector<Prec_Float_vector>& A_in, Prec_Float_vector& X_in,
                         const Prec_Float_vector& B_in, int use_pivoting) {
  if (!CheckSystem("Sgl::f::SolveMatrixEqu_prec", A_in, B_in.size())) return;
  const size_t Size = B_in.size();
  std::vector<Prec_Float_vector> A;
  Prec_Float_vector B;
  CopySystem<Prec_Float>(A_in, B_in, A, B);
  Prec_Float_vector X(Size, 0.0L);
  // X_ind[c]: which component of the solution column c holds after column exchanges.
  std::vector<size_t> X_ind(Size);
  for (size_t i = 0; i < Size; ++i) X_ind[i] = i;

  const bool supported = use_pivoting >= 0 && use_pivoting <= 2;
  if (supported) {
    for (size_t row = 0; row < Size; ++row) {
      Prec_Float max = A[row][row];
      if (use_pivoting == 0) {
        // Uses the diagonal entries as they stand, so none of them may become zero during
        // elimination.
        EliminateColumn(A, B, row, max, false);
      } else if (use_pivoting == 1) {
        size_t pivot_row = row;
        for (size_t q = row; q < Size; ++q) {
          if (std::fabs(max) < std::fabs(A[q][row])) {
            max = A[q][row];
            pivot_row = q;
          }
        }
        if (pivot_row != row) {
          std::swap(A[row], A[pivot_row]);
          std::swap(B[row], B[pivot_row]);
        }
        EliminateColumn(A, B, row, max, false);
      } else {
        size_t pivot_row = row;
        size_t pivot_col = row;
        // Searches the whole remaining square, not just the column. Rows and columns before row
        // already hold finished pivots and must stay in place.
        for (size_t q = row; q < Size; ++q) {
          for (size_t r = row; r < Size; ++r) {
            if (std::fabs(max) < std::fabs(A[q][r])) {
              max = A[q][r];
              pivot_row = q;
              pivot_col = r;
            }
          }
        }
        if (pivot_row != row) {
          std::swap(A[row], A[pivot_row]);
          std::swap(B[row], B[pivot_row]);
        }
        if (pivot_col != row) {
          // The exchange covers the rows above as well, because full elimination has left values
          // in their later columns that are still used.
          for (size_t q = 0; q < Size; ++q) std::swap(A[q][row], A[q][pivot_col]);
        }
        // Exchanging columns renames unknowns, so the record follows. Without it the solution
        // would come out in the wrong order.
        std::swap(X_ind[row], X_ind[pivot_col]);
        EliminateColumn(A, B, row, max, true);
      }
    }
    if (use_pivoting == 2) {
      // Only the diagonal is left, so each unknown takes one division and no substitution.
      for (size_t q = Size; q-- > 0;) X[q] = B[q] / A[q][q];
    } else {
      for (size_t n = Size; n-- > 0;) {
        X[n] = B[n];
        for (size_t j = n + 1; j < Size; ++j) X[n] = X[n] - A[n][j] * X[j];
        X[n] = X[n] / A[n][n];
      }
    }
  }
  X_in.resize(Size);
  // Puts the components back in the caller's order. If X_ind is (2, 0, 1), X[0] goes to X_in[2].
  // In modes 0 and 1 X_ind is still the identity.
  for (size_t q = 0; q < Size; ++q) X_in[X_ind[q]] = X[q];
}

}  // namespace f
}  // namespace Sgl
