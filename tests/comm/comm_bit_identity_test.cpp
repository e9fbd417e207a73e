// The communication blocks must give the same bits in every build (debug, release, -O3
// -march=x86-64-v3). This test hashes the outputs of a fixed set of diagrams and compares the
// hash with a constant computed once.
//
// Selected by the test name: ctest -R BitIdentity
#include <cstring>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "vector_variants.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using FrameSource = sgltest::PlaybackSource;
using sgltest::Noise;
using sgltest::RecordingSink;
using sgltest::RunThrough;

// FNV-1a over the bit patterns of the samples.
class Fnv1a {
 public:
  // The bit pattern is hashed, not the value, so 0.0 and -0.0 give different hashes although they
  // compare equal.
  void Add(const std::vector<Sgl::Float>& values) {
    for (Sgl::Float v : values) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      // Shifting takes the low byte first on any machine, so the byte order of memory does not
      // matter. XOR before multiply is what makes this FNV-1a, and the product wraps modulo 2^64.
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

// Port("in", 3, ".re") gives "in3.re".
std::string Port(const char* stem, unsigned k, const char* suffix = "") {
  return stem + std::to_string(k) + suffix;
}

// One running hash takes the outputs of all blocks in turn. The order of the sections, the noise
// seeds and the lengths are therefore part of the constant, and a mismatch does not tell which
// block changed.
uint64_t CommSetHash() {
  Fnv1a hash;
  const size_t samples = 2000;
  {
    Sgl::u::AGC agc(0.05f, 0.5f, 2.0f);
    hash.Add(RunThrough(agc, 2, Noise(2 * samples, 1)));
  }
  {
    Sgl::u::DynamicCompressor comp(32, 2.5f, -12.0f, true, -1);
    hash.Add(RunThrough(comp, 2, Noise(2 * samples, 2)));
  }
  {
    Sgl::u::TimingErrorDetector ted(5, true);
    hash.Add(RunThrough(ted, 2, Noise(2 * samples, 3)));
  }
  // One size is a power of two and the other is not.
  for (unsigned K : {16u, 12u}) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::FFT fft(K, true);
    FrameSource source(master, 2 * K, Noise(2 * K * 40, 4 + K));
    RecordingSink sink(2 * K);
    for (unsigned k = 1; k <= K; ++k) {
      // Ports count from 1 and each point takes a pair of lines: for k = 3, out5 feeds in3.re and
      // out6 feeds in3.im.
      source.Output(Port("out", 2 * k - 1)) >> fft.Input(Port("in", k, ".re"));
      source.Output(Port("out", 2 * k)) >> fft.Input(Port("in", k, ".im"));
      fft.Output(Port("out", k, ".re")) >> sink.Input(Port("in", 2 * k - 1));
      fft.Output(Port("out", k, ".im")) >> sink.Input(Port("in", 2 * k));
    }
    Sgl::Clock::Execute(master, 40);
    hash.Add(sink.All());
  }
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    // This clock ticks three times per master tick, which is why eps below needs 3 * samples
    // values while the signal needs samples pairs.
    Sgl::Clock_ptr fast = Sgl::Clock::GetClock(master, 3, 1);
    std::vector<Sgl::Float_vector> rows;
    const std::vector<Sgl::Float> flat = Noise(24, 6);
    // The 24 noise values are cut into six rows of four.
    for (size_t k = 0; k < 6; ++k)
      rows.emplace_back(flat.begin() + 4 * k, flat.begin() + 4 * k + 4);
    Sgl::u::Farrow farrow(true, rows, master, fast);
    FrameSource signal(master, 2, Noise(2 * samples, 7));
    FrameSource eps(fast, 1, Noise(3 * samples, 8));
    RecordingSink sink(2);
    signal.Output("out") >> farrow.Input("in");
    eps.Output("out") >> farrow.Input("eps");
    farrow.Output("out") >> sink.Input("in");
    Sgl::Clock::Execute(master, samples);
    hash.Add(sink.All());
  }
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::GardnerSampling g(7.3f, 0.2f, 0.4f, 1);
    FrameSource source(master, 2, Noise(2 * samples, 9));
    RecordingSink sink(2);
    source.Output("out") >> g.Input("in");
    g.Output("out") >> sink.Input("in");
    Sgl::Clock::Execute(master, samples);
    hash.Add(sink.All());
    // The sampling period left after the run is hashed too, so a change in the control loop shows
    // even if the samples agree.
    hash.Add({g.GetSamplingPeriod()});
  }
  // The scopes above have closed, so the blocks, sources and sinks are gone before the clocks are
  // freed.
  Sgl::Clock::FreeClocks();
  return hash.value();
}

// Computed once from a debug build; a change means the float operations of a block changed.
const uint64_t kCommSetHash = 0x96ccdbfa6ef18973ull;

TEST_F(BlocksTest, BitIdentityOfCommOutputs) {
  for (Sgl::vec::Variant v : sgltest::AllVariants()) {
    sgltest::ScopedVariant variant(v);
    // A variant that cannot run on this processor is skipped, not failed.
    if (!variant.supported()) continue;
    const uint64_t hash = CommSetHash();
    // A refused block could still produce output to hash, so the log is checked as well.
    EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
    EXPECT_EQ(hash, kCommSetHash) << std::hex << sgltest::VariantName(v) << ": hash 0x" << hash;
    // A second run must repeat the first, which would expose state carried over from one run to
    // the next.
    EXPECT_EQ(CommSetHash(), hash);
  }
}

}  // namespace
