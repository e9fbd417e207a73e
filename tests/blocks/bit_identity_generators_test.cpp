// The oscillators, products and complex-number operators must give the same bits in every
// build, like the filters: this hashes their outputs on a fixed set of diagrams and compares
// the hash with a constant computed once from a debug build.
//
// Selected by the test name: ctest -R BitIdentity
#include <cstring>
#include <memory>

#include "drive_util.h"

namespace {

using sgltest::BlocksTest;
using sgltest::Noise;

uint64_t Fnv1a(uint64_t hash, const std::vector<Sgl::Float>& values) {
  for (Sgl::Float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (bits >> (8 * byte)) & 0xFFu;
      hash *= 0x100000001B3ull;
    }
  }
  return hash;
}

std::vector<std::string> Ports(std::initializer_list<const char*> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

uint64_t GeneratorSetHash() {
  uint64_t hash = 0xCBF29CE484222325ull;
  const size_t n = 3000;
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::DDScos dds(master, true);
    sgltest::FrameSource params(master, 3, Noise(3 * n, 31));
    sgltest::RecordingSink sink(2);
    EXPECT_TRUE(params.Output("out1") >> dds.Input("ampl"));
    EXPECT_TRUE(params.Output("out2") >> dds.Input("puls"));
    EXPECT_TRUE(params.Output("out3") >> dds.Input("phase"));
    EXPECT_TRUE(dds.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(master, n);
    hash = Fnv1a(hash, sink.All());
  }
  {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    Sgl::u::DDScos dds(master, true, 0.9f, 0.123f, 0.4f);
    sgltest::RecordingSink sink(2);
    EXPECT_TRUE(dds.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(master, n);
    hash = Fnv1a(hash, sink.All());
  }
  {
    Sgl::u::DCO dco(0.7f, 0.2f, 0.3f, 0.05f, true);
    hash = Fnv1a(
        hash, sgltest::Drive(dco, Ports({"in.freq_err", "in.phase_err"}), Noise(2 * n, 32), "out"));
  }
  {
    Sgl::u::Multiplication mul(1, 2);
    hash = Fnv1a(hash, sgltest::Drive(mul, Ports({"in1", "in2.re", "in2.im", "in3.re", "in3.im"}),
                                      Noise(5 * n, 33)));
  }
  {
    Sgl::u::Power power(true, 5);
    hash = Fnv1a(hash, sgltest::Drive(power, Ports({"in.re", "in.im"}), Noise(2 * n, 34)));
  }
  {
    Sgl::u::Power power(0.75f);
    std::vector<Sgl::Float> x = Noise(n, 35);
    for (Sgl::Float& v : x) v = v + 1.5f;
    hash = Fnv1a(hash, sgltest::Drive(power, Ports({"in"}), x));
  }
  {
    Sgl::u::CMPO cmpo;
    hash = Fnv1a(hash, sgltest::Drive(cmpo, Ports({"in.re", "in.im"}), Noise(2 * n, 36)));
  }
  {
    Sgl::u::CCPC ccpc;
    hash = Fnv1a(hash, sgltest::Drive(ccpc, Ports({"in.re", "in.im"}), Noise(2 * n, 37)));
  }
  {
    Sgl::u::PCCC pccc;
    hash = Fnv1a(hash, sgltest::Drive(pccc, Ports({"in.abs", "in.arg"}), Noise(2 * n, 38)));
  }
  Sgl::Clock::FreeClocks();
  return hash;
}

// Computed once from a debug build; a change means the float operations of a block changed.
const uint64_t kGeneratorSetHash = 0x06b669ec51f1c394ull;

TEST_F(BlocksTest, BitIdentityOfOscillatorAndProductOutputs) {
  const uint64_t hash = GeneratorSetHash();
  EXPECT_EQ(hash, kGeneratorSetHash) << std::hex << "hash 0x" << hash;
  EXPECT_EQ(GeneratorSetHash(), hash);
}

}  // namespace
