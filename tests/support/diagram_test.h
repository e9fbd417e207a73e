// The GoogleTest side of the diagram parts: a fixture for diagram tests and a one-block run.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Sgl_clocks.h"
#include "array_compare.h"
#include "diagram_parts.h"
#include "log_capture.h"

namespace sgltest {

// Captures the log (nothing reaches the console, no key wait) and releases the clocks after the
// test; the components of a test are destroyed before the clocks.
class DiagramTest : public ::testing::Test {
 protected:
  void TearDown() override { Sgl::Clock::FreeClocks(); }
  LogCapture log_;
};

// Plays `frames` (in_lines values per cycle) into port "in" of `block` on a new master clock and
// returns everything its port "out" emitted, in arrival order.
template <typename BlockType>
std::vector<Sgl::Float> RunThrough(BlockType& block, unsigned in_lines,
                                   const std::vector<Sgl::Float>& frames, bool reversed = false) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  PlaybackSource source(master, in_lines, frames, reversed);
  RecordingSink sink(static_cast<unsigned>(block.Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> block.Input("in"));
  EXPECT_TRUE(block.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, frames.size() / in_lines);
  return sink.All();
}

}  // namespace sgltest
