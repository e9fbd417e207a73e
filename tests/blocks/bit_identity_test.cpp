// The filters must give the same bits in every build (debug, release, -O3 -march=x86-64-v3 with
// vector units that could contract products and sums into fused multiply-adds). This test hashes
// the outputs of a fixed set of FIR, IIR and L/M converter diagrams and compares the hash with a
// constant computed once. It needs nothing but the library: no reference scripts, no files.
//
// Selected by the test name: ctest -R BitIdentity
#include <cstring>

#include "blocks_test_util.h"

namespace {

using blockstest::BlocksTest;
using blockstest::FrameSource;
using blockstest::Noise;
using blockstest::RecordingSink;

// FNV-1a over the bit patterns of the samples.
class Fnv1a {
 public:
  void Add(const std::vector<Sgl::Float>& values) {
    for (Sgl::Float v : values) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      for (int byte = 0; byte < 4; ++byte) {
        hash_ ^= (bits >> (8 * byte)) & 0xFFu;
        hash_ *= 0x100000001B3ull;
      }
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

Sgl::Complex_vector ComplexNoise(size_t count, uint32_t seed) {
  const std::vector<Sgl::Float> flat = Noise(2 * count, seed);
  Sgl::Complex_vector values;
  for (size_t i = 0; i < count; ++i) values.emplace_back(flat[2 * i], flat[2 * i + 1]);
  return values;
}

// Runs `samples` frames of noise through `block` (input lines `in_lines`) and returns what its
// "out" port emitted; the sink follows the block's output clock.
std::vector<Sgl::Float> Outputs(Sgl::Clock_ptr master, Sgl::Block& block, unsigned in_lines,
                                size_t samples, uint32_t seed) {
  FrameSource source(master, in_lines, Noise(samples * in_lines, seed));
  RecordingSink sink(static_cast<unsigned>(block.Output("out").Outputs.size()));
  EXPECT_TRUE(source.Output("out") >> block.Input("in"));
  EXPECT_TRUE(block.Output("out") >> sink.Input("in"));
  Sgl::Clock::Execute(master, samples);
  return sink.All();
}

// Hash of the outputs of the fixed diagram set; each diagram in a domain of its own.
uint64_t FilterSetHash() {
  Fnv1a hash;
  const size_t samples = 3000;
  {
    Sgl::u::FIR fir(Noise(64, 1));
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), fir, 1, samples, 2));
  }
  {
    Sgl::u::FIR fir(true, ComplexNoise(17, 3));
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), fir, 2, samples, 4));
  }
  {
    Sgl::u::FIR fir(false, ComplexNoise(33, 5));
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), fir, 1, samples, 6));
  }
  {
    Sgl::u::FIR fir(true, Noise(21, 7));
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), fir, 2, samples, 8));
  }
  {
    Sgl::u::FIR fir(Noise(40, 9), 1, 3, 2);  // polyphase selection and shaping
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), fir, 1, samples, 10));
  }
  {
    Sgl::Float_vector a{1.0f, -1.2f, 0.95f, -0.4f, 0.08f}, b = Noise(5, 11);
    Sgl::u::IIR iir(a, b);
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), iir, 1, samples, 12));
  }
  {
    // Order 6 (the sum of |a[k]| beyond a[0] stays below |a[0]|: stable), so the state loops
    // are long enough to run vectorised.
    Sgl::Complex_vector a{Sgl::Complex(2.0f, 0.5f),     Sgl::Complex(-0.6f, 0.3f),
                          Sgl::Complex(0.2f, -0.1f),    Sgl::Complex(0.05f, 0.04f),
                          Sgl::Complex(-0.03f, 0.02f),  Sgl::Complex(0.01f, -0.01f),
                          Sgl::Complex(0.004f, 0.002f)};
    Sgl::Complex_vector b = ComplexNoise(7, 13);
    Sgl::u::IIR iir(true, a, b);
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), iir, 2, samples, 14));
  }
  {
    Sgl::Complex_vector a{Sgl::Complex(1.0f, 0.0f),    Sgl::Complex(-0.4f, 0.2f),
                          Sgl::Complex(0.1f, 0.05f),   Sgl::Complex(-0.05f, 0.02f),
                          Sgl::Complex(0.02f, -0.01f), Sgl::Complex(0.01f, 0.01f)};
    Sgl::Complex_vector b = ComplexNoise(6, 19);
    Sgl::u::IIR iir(a, b);
    hash.Add(Outputs(Sgl::Clock::CreateMasterClock(), iir, 1, samples, 20));
  }
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::SamplingRateConversion src(master, 3, 2, Noise(48, 15));
    hash.Add(Outputs(master, src, 1, samples, 16));
  }
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::SamplingRateConversion src(true, master, 2, 3, ComplexNoise(30, 17));
    hash.Add(Outputs(master, src, 2, samples, 18));
  }
  Sgl::Clock::FreeClocks();
  return hash.value();
}

// Computed once from a debug build; a change means the float operations of a filter changed.
const uint64_t kFilterSetHash = 0x45efbb3b69c60e7aull;

TEST_F(BlocksTest, BitIdentityOfFilterOutputs) {
  const uint64_t hash = FilterSetHash();
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  EXPECT_EQ(hash, kFilterSetHash) << std::hex << "hash 0x" << hash;
  // The same process twice gives the same bits (no state survives a diagram).
  EXPECT_EQ(FilterSetHash(), hash);
}

}  // namespace
