// Byte-string builders for sample files and a runner that plays a file source into a sink.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace sgltest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutText(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}
inline void PutFloat(Bytes& b, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  Put32(b, bits);
}
inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
inline Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// Fields of a .wav header as built by the tests (defaults: a valid PCM file).
struct WavSpec {
  const char* riff = "RIFF";
  uint32_t fmt_size = 16;
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  Bytes extra_fmt;  // bytes after the 16 format bytes (fmt_size - 16 of them, normally)
  Bytes chunks;     // chunks between the format chunk and the data chunk
  const char* data_id = "data";
  int64_t data_size = -1;  // declared size; -1: the size of `data`
  Bytes data;
  Bytes trailer;  // bytes after the data
};

inline Bytes WavBytes(const WavSpec& s) {
  Bytes b;
  PutText(b, s.riff);
  Put32(b, 0);  // RIFF size: never read
  PutText(b, "WAVE");
  PutText(b, "fmt ");
  Put32(b, s.fmt_size);
  Put16(b, s.tag);
  Put16(b, s.channels);
  Put32(b, s.rate);
  Put32(b, s.rate * s.channels * (s.bits / 8));
  Put16(b, static_cast<uint32_t>(s.channels * (s.bits / 8)));
  Put16(b, s.bits);
  b.insert(b.end(), s.extra_fmt.begin(), s.extra_fmt.end());
  b.insert(b.end(), s.chunks.begin(), s.chunks.end());
  PutText(b, s.data_id);
  Put32(b, s.data_size < 0 ? static_cast<uint32_t>(s.data.size())
                           : static_cast<uint32_t>(s.data_size));
  b.insert(b.end(), s.data.begin(), s.data.end());
  b.insert(b.end(), s.trailer.begin(), s.trailer.end());
  return b;
}

inline Bytes Shorts(const std::vector<int16_t>& values) {
  Bytes b;
  for (int16_t v : values) Put16(b, static_cast<uint16_t>(v));
  return b;
}

inline Bytes FltHeader(uint8_t version, uint16_t type, uint8_t channels, uint32_t rate) {
  Bytes b{version};
  Put16(b, type);
  b.push_back(channels);
  Put32(b, rate);
  return b;
}

// A .tape header of 1388 bytes with the given TotalSize.
inline Bytes TapeHeader(uint32_t total_size = 1384) {
  Bytes b;
  Put32(b, total_size);
  b.resize(Sgl::TAPE_header_LEN, 0);
  return b;
}

// Runs `cycles` cycles of a new master with `make(master)` feeding a sink on all its lines;
// returns the samples in arrival order.
struct Played {
  std::vector<Sgl::Float> samples;
  std::vector<uint64_t> bytes_after_segment;  // GetBytesRead after each full segment
};

template <typename SourceType>
std::vector<Sgl::Float> Play(SourceType& source, Sgl::Clock_ptr master, unsigned lines,
                             uint64_t cycles) {
  sgltest::RecordingSink sink(lines);
  if (lines > 0) {
    EXPECT_TRUE(source.Output("out") >> sink.Input("in"));
  }
  Sgl::Clock::Execute(master, cycles);
  return sink.All();
}

// Every test captures the log and releases the clocks; files go to the test's scratch directory.
class IoTest : public ::testing::Test {
 protected:
  void TearDown() override { Sgl::Clock::FreeClocks(); }
  // A file name unique to the running test.
  std::string Name(const std::string& suffix) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + suffix;
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }
  sgltest::LogCapture log_;
};

}  // namespace sgltest
