// The transforms must give the same bits in every build (debug, release, -O3 -march=x86-64-v3,
// whose vector units could fuse the butterflies' products and sums). The outputs of a fixed set
// of transforms are hashed and compared with a constant computed once.
//
// Selected by the test name: ctest -R BitIdentity
#include <gtest/gtest.h>

#include <cstring>

#include "Sgl_lib.h"

namespace {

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
  void Add(const Sgl::Complex_vector& values) {
    for (const Sgl::Complex& v : values) {
      Add(v.re);
      Add(v.im);
    }
  }
  void Add(const Sgl::Float_vector& values) {
    for (Sgl::Float v : values) Add(v);
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

Sgl::Complex_vector Signal(size_t count, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<Sgl::Float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
  };
  Sgl::Complex_vector values(count);
  for (auto& v : values) {
    v.re = next();
    v.im = next();
  }
  return values;
}

uint64_t TransformSetHash() {
  Fnv1a hash;
  for (bool shift : {false, true}) {
    for (unsigned long size : {8ul, 64ul, 256ul, 1024ul, 6ul, 15ul}) {
      Sgl::Fourier fourier;
      fourier.FFTshiftON(shift);
      const Sgl::Complex_vector input = Signal(size, static_cast<uint32_t>(size));
      Sgl::Complex_vector spectrum(size);
      fourier.DFT(size, input, spectrum);
      hash.Add(spectrum);
      Sgl::Float_vector magnitudes(size);
      fourier.absDFT(size, magnitudes, input);
      hash.Add(magnitudes);
      if (fourier.CheckIsFFT(size)) {
        Sgl::Complex_vector round_trip = input;
        fourier.FFT(size, round_trip);
        fourier.IFFT(size, round_trip);
        hash.Add(round_trip);
      }
    }
  }
  return hash.value();
}

TEST(FourierBitIdentity, TransformOutputsHaveTheSameBitsInEveryBuild) {
  EXPECT_EQ(TransformSetHash(), 0x49f5647e1d549e01ull);
}

}  // namespace
