// Diagram pieces shared by the tests and the benchmark: a source that plays back prepared
// frames, a sink that records what arrives, deterministic noise, a hash of sample bits, and
// helpers that move data between interleaved floats and reference pairs. Needs only the core,
// never GoogleTest, so the benchmark can use it as it is.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Sgl_clocks.h"
#include "Sgl_types.h"
#include "core/component.h"

namespace sgltest {

// Emits frame n of `frames` (one value per line) in cycle n of its clock, 0.0 after the last.
// With `reversed` the lines go out from the last to the first, so blocks with complex inputs
// are seen to wait for both lines in either order.
class PlaybackSource final : public Sgl::Source {
 public:
  PlaybackSource(Sgl::Clock_ptr clock, unsigned lines, std::vector<Sgl::Float> frames,
                 bool reversed = false)
      : frames_(std::move(frames)), reversed_(reversed) {
    SetName("PlaybackSource", false);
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
    // The benchmark's baseline measures this routine: one line skips the frame loop.
    OutputExecute_ptr = lines == 1 ? EmitOne : EmitFrame;
  }
  size_t emitted() const { return cycle_; }

 private:
  static bool EmitOne(OUTPUT_EXECUTE_ARGS) {
    PlaybackSource* self = static_cast<PlaybackSource*>(source);
    const size_t n = self->cycle_++;
    self->EmitSample(0, n < self->frames_.size() ? self->frames_[n] : 0.0f);
    return true;
  }
  static bool EmitFrame(OUTPUT_EXECUTE_ARGS) {
    PlaybackSource* self = static_cast<PlaybackSource*>(source);
    const unsigned lines = self->NoOfOutputs;
    for (unsigned j = 0; j < lines; ++j) {
      const unsigned k = self->reversed_ ? lines - 1 - j : j;
      const size_t index = self->cycle_ * lines + k;
      self->EmitSample(k, index < self->frames_.size() ? self->frames_[index] : 0.0f);
    }
    ++self->cycle_;
    return true;
  }
  std::vector<Sgl::Float> frames_;
  bool reversed_;
  size_t cycle_ = 0;
};

// Records every sample of its `lines` inputs in arrival order, with its line.
class RecordingSink final : public Sgl::Block {
 public:
  using Arrivals = std::vector<std::pair<unsigned, Sgl::Float>>;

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
    // One line needs no line numbers; the benchmark's sink cost is a single store.
    Execute_ptr = lines == 1 ? RecordOne : RecordLine;
  }
  // Room for `count` samples, so recording allocates nothing (the benchmark times it).
  void Reserve(size_t count) {
    if (count > room_) Resize(count);
  }
  // All samples in arrival order (for a complex pair: re, im, re, im, ...).
  std::vector<Sgl::Float> All() const {
    return std::vector<Sgl::Float>(values_.begin(), values_.begin() + count_);
  }
  size_t count() const { return count_; }
  // Samples of one line, in arrival order.
  std::vector<Sgl::Float> Line(unsigned k) const {
    std::vector<Sgl::Float> values;
    for (size_t i = 0; i < count_; ++i)
      if (LineOf(i) == k) values.push_back(values_[i]);
    return values;
  }
  // (line, value) of every sample, in arrival order.
  Arrivals arrivals() const {
    Arrivals all;
    for (size_t i = 0; i < count_; ++i) all.emplace_back(LineOf(i), values_[i]);
    return all;
  }

 private:
  unsigned LineOf(size_t i) const { return lines_.empty() ? 0u : lines_[i]; }
  void Resize(size_t count) {
    values_.resize(count);
    if (NoOfInputs > 1) lines_.resize(count);
    room_ = count;
  }
  // Out of line, so that recording is a compare and a store.
  [[gnu::noinline]] void GrowAndRecord(unsigned line, Sgl::Float value) {
    Resize(room_ < 64 ? 64 : 2 * room_);
    if (NoOfInputs > 1) lines_[count_] = line;
    values_[count_++] = value;
  }
  static void RecordOne(INPUT_EXECUTE_ARGS) {
    RecordingSink* self = static_cast<RecordingSink*>(block);
    if (self->count_ < self->room_)
      self->values_[self->count_++] = value;
    else
      self->GrowAndRecord(0, value);
  }
  static void RecordLine(INPUT_EXECUTE_ARGS) {
    RecordingSink* self = static_cast<RecordingSink*>(block);
    if (self->count_ < self->room_) {
      self->lines_[self->count_] = InputNo;
      self->values_[self->count_++] = value;
    } else {
      self->GrowAndRecord(InputNo, value);
    }
  }
  std::vector<Sgl::Float> values_;  // the first count_ are recorded
  std::vector<unsigned> lines_;     // per sample; empty for one line
  size_t count_ = 0;
  size_t room_ = 0;  // values_.size()
};

// Deterministic test data: a linear congruential generator mapped to [-1, 1). Values are
// exact in float, so any sequence depends on the state alone.
class Lcg {
 public:
  explicit Lcg(uint32_t state) : state_(state) {}
  // The same sequence as Noise(count, seed).
  static Lcg Seeded(uint32_t seed) { return Lcg(seed * 2654435761u + 12345u); }
  Sgl::Float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<Sgl::Float>((state_ >> 8) * (1.0 / 8388608.0) - 1.0);
  }

 private:
  uint32_t state_;
};

inline std::vector<Sgl::Float> Noise(size_t count, uint32_t seed) {
  Lcg lcg = Lcg::Seeded(seed);
  std::vector<Sgl::Float> values(count);
  for (auto& v : values) v = lcg.Next();
  return values;
}

// Complex pairs from interleaved floats (re, im, re, im, ...).
inline Sgl::Complex_vector ToComplex(const std::vector<Sgl::Float>& flat) {
  Sgl::Complex_vector values;
  for (size_t i = 0; i + 1 < flat.size(); i += 2) values.emplace_back(flat[i], flat[i + 1]);
  return values;
}

// Noise(2 * count, seed) read as complex pairs.
inline Sgl::Complex_vector ComplexNoise(size_t count, uint32_t seed) {
  return ToComplex(Noise(2 * count, seed));
}

// FNV-1a over the bit patterns of the samples, re before im. Pinned hashes depend on it: the
// byte order and the constants must never change.
class Fnv1a {
 public:
  void Add(Sgl::Float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int byte = 0; byte < 4; ++byte) {
      hash_ ^= (bits >> (8 * byte)) & 0xFFu;
      hash_ *= 0x100000001B3ull;
    }
  }
  void Add(const std::vector<Sgl::Float>& values) {
    for (Sgl::Float v : values) Add(v);
  }
  void Add(const Sgl::Complex_vector& values) {
    for (const Sgl::Complex& v : values) {
      Add(v.re);
      Add(v.im);
    }
  }
  uint64_t value() const { return hash_; }

  template <typename Values>
  static uint64_t Of(const Values& values) {
    Fnv1a hash;
    hash.Add(values);
    return hash.value();
  }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

inline std::vector<double> ToDouble(const std::vector<Sgl::Float>& values) {
  return std::vector<double>(values.begin(), values.end());
}

// One part of interleaved complex data (part 0: re, 1: im), or of real data (whose imaginary
// part is zero), as the reference scripts take it.
inline std::vector<double> Part(const std::vector<Sgl::Float>& data, bool complex, int part) {
  if (!complex) return part == 0 ? ToDouble(data) : std::vector<double>(data.size(), 0.0);
  std::vector<double> out;
  for (size_t i = part; i < data.size(); i += 2) out.push_back(data[i]);
  return out;
}

// Reference output as the block emits it: re im pairs kept for a complex output, only the
// real parts for a real one.
inline std::vector<double> FromPairs(const std::vector<double>& pairs, bool complex) {
  std::vector<double> out;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    out.push_back(pairs[i]);
    if (complex) out.push_back(pairs[i + 1]);
  }
  return out;
}

// Interleaved re, im of complex values, for comparisons against re im pairs.
inline std::vector<double> Interleave(const Sgl::Complex_vector& values) {
  std::vector<double> out;
  for (const Sgl::Complex& v : values) {
    out.push_back(v.re);
    out.push_back(v.im);
  }
  return out;
}

inline std::vector<Sgl::Float> Floats(std::initializer_list<double> values) {
  return std::vector<Sgl::Float>(values.begin(), values.end());
}

}  // namespace sgltest
