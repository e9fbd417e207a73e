// Fixture for tests that expect no log line: everything is captured (nothing reaches the
// console, no key wait) and any line left in the capture fails the test. Tests that expect a
// message open an inner sgltest::LogCapture, which takes those lines.
#pragma once

#include <gtest/gtest.h>

#include "log_capture.h"

class QuietLog : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(unexpected_.lines().empty()) << unexpected_.Dump(); }
  sgltest::LogCapture unexpected_;
};
