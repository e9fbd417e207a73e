// Array comparisons for the tests: how many entries miss, the largest error and where.
#include "array_compare.h"

#include <cmath>
#include <cstddef>

namespace sgltest {
namespace {

// Caps only the listing: misses past the fifth are still counted and can still be the largest
// error.
const size_t kListed = 5;

// `bound` maps an index to its tolerance, which lets one loop serve both overloads below. It is
// called only once the sizes agree, so its index is always within `expected`.
template <typename Bound>
::testing::AssertionResult Compare(const std::vector<double>& expected,
                                   const std::vector<double>& actual, Bound bound) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << "sizes differ: expected " << expected.size() << " values, got " << actual.size();
  size_t misses = 0;
  size_t worst = 0;
  double worst_error = -1;
  ::testing::Message first;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Two infinities of the same sign subtract to NaN, so they miss even though they are equal.
    const double error = std::fabs(expected[i] - actual[i]);
    // Written so that a NaN error counts as a miss.
    if (error <= bound(i)) continue;
    if (misses < kListed)
      first << "\n  [" << i << "] expected " << expected[i] << ", got " << actual[i] << " (error "
            << error << ", bound " << bound(i) << ")";
    // On a tie the earlier index stays: misses of 2, 3 and 3 at [0], [1] and [2] report 3 at [1].
    if (misses == 0 || !(error <= worst_error)) {
      worst = i;
      worst_error = error;
    }
    ++misses;
  }
  // Two empty arrays get here without a pass through the loop and compare as equal.
  if (misses == 0) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << misses << " of " << expected.size() << " values miss; largest error " << worst_error
          << " at [" << worst << "]; first misses:" << first;
  if (misses > kListed) failure << "\n  ...";
  return failure;
}

}  // namespace

::testing::AssertionResult ArraysNear(const std::vector<double>& expected,
                                      const std::vector<double>& actual, double tolerance) {
  return Compare(expected, actual, [tolerance](size_t) { return tolerance; });
}

::testing::AssertionResult ArraysNear(const std::vector<double>& expected,
                                      const std::vector<double>& actual,
                                      const std::vector<double>& tolerances) {
  // Must come before Compare, whose loop runs over `expected` and would read past the end of a
  // shorter `tolerances`.
  if (tolerances.size() != expected.size())
    return ::testing::AssertionFailure() << "expected " << expected.size() << " values but "
                                         << tolerances.size() << " tolerances";
  return Compare(expected, actual, [&tolerances](size_t i) { return tolerances[i]; });
}

}  // namespace sgltest
