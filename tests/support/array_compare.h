// Array comparisons for GoogleTest that say how an array is wrong: how many entries miss, the
// largest error and where, and the first few indices that miss.
//
//   EXPECT_TRUE(sgltest::ArraysNear(expected, actual, 1e-6)) << "what was compared";
//   EXPECT_PRED_FORMAT3(sgltest::AssertArraysNear, expected, actual, 1e-6);
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace sgltest {

// Passes when the sizes agree and |expected[i] - actual[i]| <= tolerance for every i (a NaN on
// either side misses).
::testing::AssertionResult ArraysNear(const std::vector<double>& expected,
                                      const std::vector<double>& actual, double tolerance);
// The same with a bound of its own for every entry (tolerances.size() == expected.size()).
::testing::AssertionResult ArraysNear(const std::vector<double>& expected,
                                      const std::vector<double>& actual,
                                      const std::vector<double>& tolerances);

// Any arrays of numbers (float, double), compared as double.
template <typename E, typename A>
::testing::AssertionResult ArraysNear(const E& expected, const A& actual, double tolerance) {
  return ArraysNear(std::vector<double>(std::begin(expected), std::end(expected)),
                    std::vector<double>(std::begin(actual), std::end(actual)), tolerance);
}
template <typename E, typename A>
::testing::AssertionResult ArraysNear(const E& expected, const A& actual,
                                      const std::vector<double>& tolerances) {
  return ArraysNear(std::vector<double>(std::begin(expected), std::end(expected)),
                    std::vector<double>(std::begin(actual), std::end(actual)), tolerances);
}

// Predicate-formatter form: the failure names the expressions compared.
template <typename E, typename A, typename T>
::testing::AssertionResult AssertArraysNear(const char* expected_text, const char* actual_text,
                                            const char* tolerance_text, const E& expected,
                                            const A& actual, const T& tolerance) {
  ::testing::AssertionResult result = ArraysNear(expected, actual, tolerance);
  if (result) return result;
  return ::testing::AssertionFailure()
         << actual_text << " against " << expected_text << " (tolerance " << tolerance_text
         << "): " << result.message();
}

}  // namespace sgltest
