// The linear equation solvers (float and long double, with and without pivoting) against a
// reference on generated systems, and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Sgl_lib.h"
#include "array_compare.h"
#include "diagram_parts.h"
#include "log_capture.h"
#include "oracle.h"
#include "quiet_log.h"

namespace {

using Solvers = QuietLog;

using Sgl::Float_vector;
using Sgl::Prec_Float_vector;
using Matrix = std::vector<Float_vector>;
using PrecMatrix = std::vector<Prec_Float_vector>;

// Widens float to long double, which loses nothing, and keeps each row's own length, so the ragged
// matrix of BadShapesLeaveXUntouched is still ragged when it reaches the long double solver.
PrecMatrix ToPrec(const Matrix& a) {
  PrecMatrix out;
  for (const Float_vector& row : a) out.emplace_back(row.begin(), row.end());
  return out;
}

// Solutions of every solver, as double: float, float-via-long-double, then modes 0, 1, 2.
std::vector<std::vector<double>> SolveAll(const Matrix& a, const Float_vector& b) {
  // The position in this list is the solver number s in the tests below: 0 float, 1 float through
  // long double, 2 to 4 the modes 0 to 2. The tolerance and answer tables use the same order, so a
  // solver added here needs an entry in both.
  std::vector<std::vector<double>> results;
  Float_vector x;
  Sgl::f::SolveMatrixEqu(a, x, b);
  results.emplace_back(x.begin(), x.end());
  Sgl::f::SolveMatrixEqu_prec(a, x, b);
  results.emplace_back(x.begin(), x.end());
  Prec_Float_vector bp(b.begin(), b.end());
  for (int mode = 0; mode <= 2; ++mode) {
    // A new vector for each mode, so neither the size nor the values of an earlier solution can
    // pass for this one.
    Prec_Float_vector xp;
    Sgl::f::SolveMatrixEqu_prec(ToPrec(a), xp, bp, mode);
    results.emplace_back(xp.begin(), xp.end());
  }
  return results;
}

TEST_F(Solvers, MatchReferenceOnGeneratedSystems) {
  sgltest::LogCapture log;
  // The fixed seed makes the systems the same in each run; a change to the case list or to the
  // order of the draws changes the systems that follow.
  sgltest::Lcg rng(12345);
  // (size, dominant): dominant systems are solved by every mode, general ones (small diagonal,
  // so pivoting matters) by every solver that pivots.
  const struct {
    int size;
    bool dominant;
  } cases[] = {{1, true}, {2, false}, {3, true}, {4, false}, {6, false}, {8, true}, {8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "size " << c.size << (c.dominant ? " dominant" : " general"));
    Matrix a(c.size, Float_vector(c.size));
    Float_vector b(c.size);
    std::vector<double> flat;
    for (int i = 0; i < c.size; ++i) {
      for (int j = 0; j < c.size; ++j) {
        a[i][j] = rng.Next();
        // For size 3 the dominant form adds 6 to the diagonal entry, the general form shrinks it
        // to a hundredth.
        if (i == j) a[i][j] = c.dominant ? a[i][j] + 2.0f * c.size : a[i][j] * 0.01f;
        // Row by row, and after the diagonal has been changed, so the reference solves the same
        // matrix as the solvers.
        flat.push_back(a[i][j]);
      }
      b[i] = rng.Next();
    }
    std::vector<double> ref = sgltest::RunOracle(
        "numeric.py", {flat, std::vector<double>(b.begin(), b.end())}, {"solve"});
    // Stops here on a wrong count, since the size of ref decides how many values are compared
    // below.
    ASSERT_EQ(ref.size(), static_cast<size_t>(c.size));
    std::vector<std::vector<double>> got = SolveAll(a, b);
    // Solver 1 computes in long double but hands back floats, hence a bound between those of the
    // float solver and the three long double modes.
    const double tolerances[] = {2e-4, 1e-6, 1e-12, 1e-12, 1e-12};
    for (int s = 0; s < 5; ++s) {
      // Solver 2 is mode 0, which does not pivot, so the small diagonals of the general systems
      // are not put to it.
      if (s == 2 && !c.dominant) continue;
      ASSERT_EQ(got[s].size(), ref.size()) << "solver " << s;
      std::vector<double> bounds;
      // Absolute near zero and relative for large values: with 2e-4, a reference of 0 allows 2e-4
      // and a reference of 9 allows 2e-3.
      for (double r : ref) bounds.push_back(tolerances[s] * (1 + std::fabs(r)));
      EXPECT_TRUE(sgltest::ArraysNear(ref, got[s], bounds)) << "solver " << s;
    }
  }
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

// Hand-checked answers. In "zero first pivot" the rows read x1 = 1 and -x0 = 1, giving {-1, 1};
// mode 0 divides by the zero on the diagonal, so its entries are marked NaN.
TEST_F(Solvers, SmallSystemsTable) {
  sgltest::LogCapture log;
  const double nan = std::nan("");
  const std::vector<double> k3x3 = {0, 1, 0};
  struct Case {
    const char* what;
    Matrix a;
    Float_vector b;
    std::vector<double> x[5];  // float, prec, mode 0, 1, 2; NaN = must be non-finite
  } cases[] = {
      {"3x3",
       {{3, 1, 1}, {0.5f, 1, 1.5f}, {0.1f, 1, 0.1f}},
       {1, 1, 1},
       {k3x3, k3x3, k3x3, k3x3, k3x3}},
      {"zero first pivot",
       {{0, 1}, {-1, 0}},
       {1, 1},
       {{-1, 1}, {-1, 1}, {nan, nan}, {-1, 1}, {-1, 1}}},
      {"full pivot reorders",
       {{0, 2}, {3, 0}},
       {4, 9},
       {{3, 2}, {3, 2}, {nan, nan}, {3, 2}, {3, 2}}},
      {"1x1", {{4}}, {2}, {{0.5}, {0.5}, {0.5}, {0.5}, {0.5}}},
      {"empty", {}, {}, {{}, {}, {}, {}, {}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<double>> got = SolveAll(c.a, c.b);
    for (int s = 0; s < 5; ++s) {
      const std::vector<double>& want = c.x[s];
      // The sizes must agree before got is indexed. For the empty system this is the whole check,
      // as the loop below has nothing to visit.
      ASSERT_EQ(got[s].size(), want.size()) << "solver " << s;
      for (size_t i = 0; i < want.size(); ++i) {
        // NaN in the table is a marker and cannot go through EXPECT_NEAR, which fails on NaN.
        // Infinity is accepted as well as NaN.
        if (std::isnan(want[i]))
          EXPECT_FALSE(std::isfinite(got[s][i])) << "solver " << s;
        else
          EXPECT_NEAR(got[s][i], want[i], 1e-6) << "solver " << s << " x" << i;
      }
    }
  }
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

TEST_F(Solvers, UnsupportedModeGivesZeros) {
  sgltest::LogCapture log;
  // Starts as nines so that the zeros must have been written by the call. The true solution is
  // {-1, 1}, so zeros cannot come from solving either.
  Prec_Float_vector x{9, 9};
  Sgl::f::SolveMatrixEqu_prec(PrecMatrix{{1, 2}, {3, 4}}, x, Prec_Float_vector{1, 1}, 3);
  EXPECT_EQ(x, (Prec_Float_vector{0, 0}));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Solvers, BadShapesLeaveXUntouched) {
  const struct {
    const char* what;
    Matrix a;
    Float_vector b;
    const char* message;
  } cases[] = {
      {"row count",
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {1, 2},
       "Size mismatch of matrix A_in and vector B_in"},
      {"short row", {{1, 0, 0}, {0, 1}, {0, 0, 1}}, {1, 2, 3}, "shorter than vector B_in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sgltest::LogCapture log;
    // One entry of 7, a length that fits neither system, so a resize shows up as well as an
    // overwrite.
    Float_vector x{7};
    Sgl::f::SolveMatrixEqu(c.a, x, c.b);
    EXPECT_EQ(x, Float_vector{7});
    Sgl::f::SolveMatrixEqu_prec(c.a, x, c.b);
    EXPECT_EQ(x, Float_vector{7});
    Prec_Float_vector xp{7};
    Sgl::f::SolveMatrixEqu_prec(ToPrec(c.a), xp, Prec_Float_vector(c.b.begin(), c.b.end()), 2);
    EXPECT_EQ(xp, Prec_Float_vector{7});
    ASSERT_EQ(log.ErrorCount(), 3u) << log.Dump();
    EXPECT_TRUE(log.HasError("Sgl::f::SolveMatrixEqu", c.message));
    EXPECT_EQ(log.lines()[1].source, "Sgl::f::SolveMatrixEqu_prec");
    EXPECT_EQ(log.lines()[2].source, "Sgl::f::SolveMatrixEqu_prec");
  }
}

}  // namespace
