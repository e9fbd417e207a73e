// Drives a block's one-line input ports from a FrameSource and records a port's output.
#pragma once

#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "oracle.h"

namespace sgltest {

using BlocksTest = sgltest::DiagramTest;
using FrameSource = sgltest::PlaybackSource;
using Arrivals = sgltest::RecordingSink::Arrivals;
using sgltest::Floats;
using sgltest::Noise;
using sgltest::RecordingSink;
using sgltest::RunThrough;
using sgltest::ToDouble;

// Reference and result agree within `tolerance` everywhere.
inline void ExpectNear(const std::vector<double>& expected, const std::vector<Sgl::Float>& actual,
                       double tolerance, const std::string& what) {
  EXPECT_TRUE(sgltest::ArraysNear(expected, actual, tolerance)) << what;
}

// Plays `frames` (one value per listed port per cycle, in list order) into the listed one-line
// input ports of `block` on a new master clock and returns what its output port `out` emitted,
// in arrival order. With `reversed` each frame is delivered from the last port to the first.
template <typename BlockType>
std::vector<Sgl::Float> Drive(BlockType& block, const std::vector<std::string>& inputs,
                              const std::vector<Sgl::Float>& frames, const char* out = "out",
                              bool reversed = false) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  const unsigned lines = static_cast<unsigned>(inputs.size());
  FrameSource source(master, lines, frames, reversed);
  RecordingSink sink(static_cast<unsigned>(block.Output(out).Outputs.size()));
  for (unsigned k = 0; k < lines; ++k)
    EXPECT_TRUE(source.Output("out" + std::to_string(k + 1)) >> block.Input(inputs[k]))
        << inputs[k];
  EXPECT_TRUE(block.Output(out) >> sink.Input("in"));
  Sgl::Clock::Execute(master, frames.size() / lines);
  return sink.All();
}

// As Drive, but records each listed one-line output port on its own sink line: returns
// (index in `outputs`, value) in arrival order.
template <typename BlockType>
Arrivals DriveLines(BlockType& block, const std::vector<std::string>& inputs,
                    const std::vector<Sgl::Float>& frames, const std::vector<std::string>& outputs,
                    bool reversed = false) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  const unsigned lines = static_cast<unsigned>(inputs.size());
  FrameSource source(master, lines, frames, reversed);
  RecordingSink sink(static_cast<unsigned>(outputs.size()));
  for (unsigned k = 0; k < lines; ++k)
    EXPECT_TRUE(source.Output("out" + std::to_string(k + 1)) >> block.Input(inputs[k]))
        << inputs[k];
  for (unsigned k = 0; k < outputs.size(); ++k)
    EXPECT_TRUE(block.Output(outputs[k]) >> sink.Input("in" + std::to_string(k + 1))) << outputs[k];
  Sgl::Clock::Execute(master, frames.size() / lines);
  return sink.arrivals();
}

// The lines of a port, for layout checks.
inline std::vector<unsigned> Lines(std::initializer_list<unsigned> lines) { return lines; }

}  // namespace sgltest
