// The transforms must give the same bits in every build (debug, release, -O3 -march=x86-64-v3,
// whose vector units could fuse the butterflies' products and sums). Each size of the table,
// plain and shifted, hashes its spectrum, its magnitudes and its round trip against constants
// of its own, so a failure names the transform and the size; all of them in order give the
// hash first pinned for the set.
//
// Selected by the test name: ctest -R BitIdentity
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Sgl_Fourier.h"
#include "diagram_parts.h"
#include "vector_variants.h"

namespace {

struct TransformCase {
  bool shift;
  unsigned long size;
  uint64_t dft, abs_dft, round_trip;  // round_trip 0: not an FFT size
};

void PrintTo(const TransformCase& c, std::ostream* os) {
  *os << (c.shift ? "shifted " : "") << c.size;
}

struct TransformOutputs {
  Sgl::Complex_vector spectrum;
  Sgl::Float_vector magnitudes;
  Sgl::Complex_vector round_trip;  // empty when the size takes no FFT
};

TransformOutputs Transform(bool shift, unsigned long size) {
  Sgl::Fourier fourier;
  fourier.FFTshiftON(shift);
  const Sgl::Complex_vector input = sgltest::ComplexNoise(size, static_cast<uint32_t>(size));
  TransformOutputs out{Sgl::Complex_vector(size), Sgl::Float_vector(size), {}};
  fourier.DFT(size, input, out.spectrum);
  fourier.absDFT(size, out.magnitudes, input);
  if (fourier.CheckIsFFT(size)) {
    out.round_trip = input;
    fourier.FFT(size, out.round_trip);
    fourier.IFFT(size, out.round_trip);
  }
  return out;
}

// In the order of the set hash.
const TransformCase kTransformCases[] = {
    {false, 8, 0xf44bf67b9ed1c7e8ull, 0xe6f9786c5936bfaeull, 0x030ce4c6ada062c2ull},
    {false, 64, 0x1c12366d668f4165ull, 0x0c2c6e77545f3bc6ull, 0xee3301bce6d23316ull},
    {false, 256, 0xc64089d4cf0e7163ull, 0xd755cf4e2a230efeull, 0x832abd7e01a49ac0ull},
    {false, 1024, 0x338c78a8d84debe9ull, 0xbfbc17f8128ad54bull, 0x5ffeef02a2ae2138ull},
    {false, 6, 0xf2758e3a7c8282daull, 0x89c0c5360e2055b3ull, 0},
    {false, 15, 0xfc2b1652e7d3e0efull, 0x4ad8a4f41acaa0f7ull, 0},
    {true, 8, 0xd7a25f7cda621ed8ull, 0x01cbbd501fd2da1eull, 0x4353ab7f1e393452ull},
    {true, 64, 0x52e8e17f88ae5065ull, 0xf87dd2a937f66a32ull, 0x9ca0cc60050eaf8aull},
    {true, 256, 0xcf4fb4b92a52f91full, 0xdf6e8e3984afeb12ull, 0x873386207f240bb0ull},
    {true, 1024, 0xe432fd453f3ca4f1ull, 0xa9c41f184a9e739full, 0x46b77fc98359c3ccull},
    {true, 6, 0x363665db11a5f376ull, 0x87b1f891f38043c3ull, 0},
    {true, 15, 0x8fe55ad4ca52b6bfull, 0x1e0adda848a0d21bull, 0},
};

class TransformBitIdentity
    : public ::testing::TestWithParam<std::tuple<TransformCase, Sgl::vec::Variant>> {};

// Every variant of the vector kernels gives the pinned bits.
TEST_P(TransformBitIdentity, OutputsHaveThePinnedBits) {
  const TransformCase& c = std::get<0>(GetParam());
  sgltest::ScopedVariant variant(std::get<1>(GetParam()));
  if (!variant.supported()) GTEST_SKIP() << "variant not supported by this processor";
  const TransformOutputs out = Transform(c.shift, c.size);
  const uint64_t dft = sgltest::Fnv1a::Of(out.spectrum);
  const uint64_t abs_dft = sgltest::Fnv1a::Of(out.magnitudes);
  const uint64_t round_trip = out.round_trip.empty() ? 0 : sgltest::Fnv1a::Of(out.round_trip);
  EXPECT_EQ(dft, c.dft) << std::hex << "DFT: 0x" << dft;
  EXPECT_EQ(abs_dft, c.abs_dft) << std::hex << "absDFT: 0x" << abs_dft;
  EXPECT_EQ(round_trip, c.round_trip) << std::hex << "IFFT(FFT): 0x" << round_trip;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TransformBitIdentity,
    ::testing::Combine(::testing::ValuesIn(kTransformCases),
                       ::testing::ValuesIn(sgltest::AllVariants())),
    [](const ::testing::TestParamInfo<std::tuple<TransformCase, Sgl::vec::Variant>>& info) {
      const TransformCase& c = std::get<0>(info.param);
      return std::string(c.shift ? "shifted_" : "") + std::to_string(c.size) + "_" +
             sgltest::VariantName(std::get<1>(info.param));
    });

// The radix-2 transform written as the plainest loop: every stage in one nest, each group's
// twiddle fetched through the bit-reversal of its first index, then the output pairs swapped.
// The register forms of the stages (two stages per pass, the spans 2 and 1 in shuffles) must give
// its bits at every size, an odd count of wide stages included.
Sgl::Complex_vector PlainRadix2(Sgl::Complex_vector x) {
  const uint64_t K = x.size();
  uint64_t stages = 0;
  while ((uint64_t(1) << stages) < K) ++stages;
  auto rev = [stages](uint64_t v) {
    uint64_t r = 0;
    for (uint64_t i = 0; i < stages; ++i, v >>= 1) r = r * 2 + (v & 1);
    return r;
  };
  std::vector<Sgl::Complex> w(K);
  for (uint64_t i = 0; i < K; ++i) {
    const Sgl::Float angle =
        (Sgl::M_PIx2 * static_cast<Sgl::Float>(i)) / static_cast<Sgl::Float>(K);
    w[i] = Sgl::Complex(static_cast<Sgl::Float>(std::cos(static_cast<double>(angle))),
                        static_cast<Sgl::Float>(-std::sin(static_cast<double>(angle))));
  }
  uint64_t shift = stages;
  for (uint64_t M = K / 2; M >= 1; M /= 2, --shift) {
    for (uint64_t a = 0; a < K; a += 2 * M) {
      const Sgl::Complex W = w[rev(a >> shift) >> 1];
      for (uint64_t t = 0; t < M; ++t) {
        const Sgl::Complex T = W * x[a + M + t];
        x[a + M + t] = x[a + t] - T;
        x[a + t] += T;
      }
    }
  }
  for (uint64_t i = 0; i < K; ++i) {
    if (rev(i) > i) std::swap(x[i], x[rev(i)]);
  }
  return x;
}

bool SameBits(const Sgl::Complex_vector& a, const Sgl::Complex_vector& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(Sgl::Complex)) == 0;
}

class RegisterStagesBitIdentity : public ::testing::TestWithParam<Sgl::vec::Variant> {};

TEST_P(RegisterStagesBitIdentity, GiveTheBitsOfThePlainLoopAtEverySize) {
  sgltest::ScopedVariant variant(GetParam());
  if (!variant.supported()) GTEST_SKIP() << "variant not supported by this processor";
  for (unsigned long K = 2; K <= 4096; K *= 2) {
    const Sgl::Complex_vector input = sgltest::ComplexNoise(K, static_cast<uint32_t>(K + 7));
    Sgl::Complex_vector out = input;
    Sgl::Fourier fourier(K);
    fourier.FFT(K, out);
    EXPECT_TRUE(SameBits(out, PlainRadix2(input))) << "size " << K;
    // Magnitudes read the stages' output through the bit-reversal table.
    const Sgl::Complex_vector spectrum = PlainRadix2(input);
    Sgl::Float_vector mags(K), squared(K);
    fourier.absFFT(K, mags, input);
    fourier.abs2FFT(K, squared, input);
    Sgl::Float_vector half(K / 2 + 1), shifted(K);
    Sgl::Float_vector real_input(K);
    for (unsigned long k = 0; k < K; ++k) real_input[k] = input[k].re;
    fourier.absFFTR(K, half, real_input, true);
    Sgl::Complex_vector real_spectrum(K);
    for (unsigned long k = 0; k < K; ++k) real_spectrum[k] = Sgl::Complex(real_input[k]);
    real_spectrum = PlainRadix2(real_spectrum);
    fourier.FFTshiftON(true);
    fourier.absFFT(K, shifted, input);
    fourier.FFTshiftON(false);
    for (unsigned long k = 0; k < K; ++k) {
      const Sgl::Float m = spectrum[k].abs(), m2 = Sgl::abs2(spectrum[k]);
      const Sgl::Float ms = spectrum[(k + K / 2) % K].abs();
      ASSERT_EQ(std::memcmp(&mags[k], &m, sizeof m), 0) << "size " << K << " bin " << k;
      ASSERT_EQ(std::memcmp(&squared[k], &m2, sizeof m2), 0) << "size " << K << " bin " << k;
      ASSERT_EQ(std::memcmp(&shifted[k], &ms, sizeof ms), 0)
          << "shifted, size " << K << " position " << k;
      if (k <= K / 2) {
        const Sgl::Float mr = real_spectrum[k].abs();
        ASSERT_EQ(std::memcmp(&half[k], &mr, sizeof mr), 0)
            << "real half, size " << K << " bin " << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, RegisterStagesBitIdentity,
                         ::testing::ValuesIn(sgltest::AllVariants()),
                         [](const ::testing::TestParamInfo<Sgl::vec::Variant>& info) {
                           return sgltest::VariantName(info.param);
                         });

uint64_t TransformSetHash() {
  sgltest::Fnv1a hash;
  for (const TransformCase& c : kTransformCases) {
    const TransformOutputs out = Transform(c.shift, c.size);
    hash.Add(out.spectrum);
    hash.Add(out.magnitudes);
    hash.Add(out.round_trip);
  }
  return hash.value();
}

TEST(FourierBitIdentity, TransformOutputsHaveTheSameBitsInEveryBuild) {
  for (Sgl::vec::Variant v : sgltest::AllVariants()) {
    sgltest::ScopedVariant variant(v);
    if (!variant.supported()) continue;
    EXPECT_EQ(TransformSetHash(), 0x49f5647e1d549e01ull) << sgltest::VariantName(v);
  }
}

}  // namespace
