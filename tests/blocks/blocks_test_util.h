// Small diagram pieces for the block tests: a source that plays back prepared frames, a sink
// that records every arriving sample, and helpers to run a diagram and compare with references.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Sgl_lib.h"
#include "log_capture.h"
#include "oracle.h"

namespace blockstest {

// Emits frame n of `frames` (one value per line) in cycle n of its clock, 0.0 after the last.
// With `reversed` the lines are emitted from the last to the first, to check that blocks with
// complex inputs wait for both lines in either order.
class FrameSource : public Sgl::Source {
 public:
  FrameSource(Sgl::Clock_ptr clock, unsigned lines, std::vector<Sgl::Float> frames,
              bool reversed = false)
      : frames_(std::move(frames)), reversed_(reversed) {
    SetName("FrameSource", false);
    Sgl::Source::SetNoOfOutputs(lines);
    std::vector<unsigned> all;
    for (unsigned k = 0; k < lines; ++k) {
      DefineOutput("out" + std::to_string(k + 1), k);
      all.push_back(k);
    }
    DefineOutput("out", all);
    if (lines == 2) {
      DefineOutput("out.re", 0u);
      DefineOutput("out.im", 1u);
    }
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = Emit;
  }
  size_t emitted() const { return cycle_; }

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    FrameSource* self = static_cast<FrameSource*>(source);
    const unsigned lines = self->NoOfOutputs;
    for (unsigned j = 0; j < lines; ++j) {
      const unsigned k = self->reversed_ ? lines - 1 - j : j;
      const size_t index = self->cycle_ * lines + k;
      const Sgl::Float v = index < self->frames_.size() ? self->frames_[index] : 0.0f;
      EXECUTE_PTR(self->OutputBlocks[k], self->OutputBlocks_InputNo[k], v, self);
    }
    ++self->cycle_;
    return true;
  }
  std::vector<Sgl::Float> frames_;
  bool reversed_;
  size_t cycle_ = 0;
};

// Records every sample in arrival order, with its line.
class RecordingSink : public Sgl::Block {
 public:
  explicit RecordingSink(unsigned lines) {
    SetName("RecordingSink", false);
    SetNoOfInputs(lines, false);
    std::vector<unsigned> all;
    for (unsigned k = 0; k < lines; ++k) {
      DefineInput("in" + std::to_string(k + 1), k);
      all.push_back(k);
    }
    DefineInput("in", all);
    if (lines == 2) {
      DefineInput("in.re", 0u);
      DefineInput("in.im", 1u);
    }
    ClockGroups.AddInputs2Group("all", 0, static_cast<int>(lines) - 1);
    Execute_ptr = Record;
  }
  // Samples of one line, in arrival order.
  std::vector<Sgl::Float> Line(unsigned k) const {
    std::vector<Sgl::Float> values;
    for (const auto& a : arrivals) if (a.first == k) values.push_back(a.second);
    return values;
  }
  // All samples in arrival order (for a complex pair: re, im, re, im, ...).
  std::vector<Sgl::Float> All() const {
    std::vector<Sgl::Float> values;
    for (const auto& a : arrivals) values.push_back(a.second);
    return values;
  }
  std::vector<std::pair<unsigned, Sgl::Float>> arrivals;

 private:
  static void Record(INPUT_EXECUTE_ARGS) {
    static_cast<RecordingSink*>(block)->arrivals.emplace_back(InputNo, value);
  }
};

// Every block test captures the log (nothing reaches the console, no key wait) and releases
// the clocks afterwards; the components of a test are destroyed before the clocks.
class BlocksTest : public ::testing::Test {
 protected:
  void TearDown() override { Sgl::Clock::FreeClocks(); }
  sgltest::LogCapture log_;
};

// Deterministic test data: a linear congruential generator mapped to [-1, 1).
inline std::vector<Sgl::Float> Noise(size_t count, uint32_t seed) {
  std::vector<Sgl::Float> values(count);
  uint32_t state = seed * 2654435761u + 12345u;
  for (auto& v : values) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<Sgl::Float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
  }
  return values;
}

inline std::vector<double> ToDouble(const std::vector<Sgl::Float>& values) {
  return std::vector<double>(values.begin(), values.end());
}

// Real and imaginary parts of interleaved complex data (or of real data with zeros).
inline std::vector<double> Part(const std::vector<Sgl::Float>& data, bool complex, int part) {
  std::vector<double> out;
  if (!complex) {
    if (part == 0) return ToDouble(data);
    return std::vector<double>(data.size(), 0.0);
  }
  for (size_t i = part; i < data.size(); i += 2) out.push_back(data[i]);
  return out;
}

// Compares interleaved complex results (re, im per sample) with a reference of the same layout,
// within an absolute tolerance.
inline void ExpectNear(const std::vector<double>& expected, const std::vector<Sgl::Float>& actual,
                       double tolerance, const std::string& what) {
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(expected[i], actual[i], tolerance) << what << " at index " << i;
}

// Plays `frames` (in_lines values per cycle) into port "in" of `block` on a new master clock and
// returns everything its port "out" emitted, in arrival order.
template <typename BlockType>
std::vector<Sgl::Float> RunThrough(BlockType& block, unsigned in_lines,
                                   const std::vector<Sgl::Float>& frames, bool reversed = false) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  FrameSource source(master, in_lines, frames, reversed);
  RecordingSink sink(static_cast<unsigned>(block.Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> block.Input("in"));
  EXPECT_TRUE(block.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, frames.size() / in_lines);
  return sink.All();
}

inline std::vector<Sgl::Float> Floats(std::initializer_list<double> values) {
  return std::vector<Sgl::Float>(values.begin(), values.end());
}

}  // namespace blockstest
