// The Fourier transform class: transforms and the magnitude family against numpy, known spectra,
// and refused sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "array_compare.h"
#include "diagram_parts.h"
#include "log_capture.h"
#include "oracle.h"
#include "quiet_log.h"

namespace {

using Fourier = QuietLog;

using Sgl::Complex;
using Sgl::Complex_vector;
using Sgl::Float;
using Sgl::Float_vector;

// One generator seeded here feeds the whole vector in order, real part before imaginary part, so
// changing the draw order changes every spectrum built from it.
Complex_vector Generate(size_t n, uint32_t seed, bool real) {
  Complex_vector x(n);
  sgltest::Lcg lcg(seed);
  for (Complex& v : x) {
    v.re = lcg.Next();
    // The conditional draws only when an imaginary part is wanted. Real input therefore takes one
    // value per sample and complex input two, so the same seed does not give the two kinds
    // matching real parts.
    v.im = real ? 0.0f : lcg.Next();
  }
  return x;
}

// numpy.fft of x: mode "fft", "ifft" or "fftshift". Always x.size() bins, so a short answer
// fails here and is never read past its end.
Complex_vector Reference(const Complex_vector& x, const std::string& mode) {
  // The oracle takes its input as columns of doubles, so the parts are split here and joined again
  // from interleaved output below.
  std::vector<double> re, im;
  for (const Complex& v : x) {
    re.push_back(v.re);
    im.push_back(v.im);
  }
  std::vector<double> out = sgltest::RunOracle("fft.py", {re, im}, {mode});
  // This has to be EXPECT, since ASSERT cannot return from a function with a result. Execution
  // goes on, and the resize below fills a short answer with zeros.
  EXPECT_EQ(out.size(), 2 * x.size()) << "numpy " << mode;
  out.resize(2 * x.size());
  Complex_vector y(x.size());
  // For 4 bins the oracle gives 8 numbers, and bin 3 is built from out[6] and out[7].
  for (size_t i = 0; i < y.size(); ++i) y[i] = Complex(out[2 * i], out[2 * i + 1]);
  return y;
}

// The bound grows with the length, as rounding errors add up over more terms: 1e-5 for K = 2 and
// 2.64e-4 for K = 256. The added 8 keeps the shortest sizes from getting an extremely tight bound.
double Tolerance(size_t K) { return 1e-6 * static_cast<double>(K + 8); }

// Index 2k is the real part of bin k, 2k + 1 its imaginary part.
void ExpectSpectrum(const Complex_vector& got, const Complex_vector& want, double tol,
                    const char* what) {
  EXPECT_TRUE(sgltest::ArraysNear(sgltest::Interleave(want), sgltest::Interleave(got), tol))
      << what << " (re im per bin)";
}

// The first `count` bins of `got` against the magnitudes of `want`.
void ExpectMagnitudes(const Float_vector& got, const Complex_vector& want, size_t count, double tol,
                      const std::string& what) {
  // These two checks protect the indexing and the iterator range below. ASSERT leaves only this
  // helper, so the calling test goes on with its next method.
  ASSERT_GE(want.size(), count) << what;
  ASSERT_GE(got.size(), count) << what;
  std::vector<double> magnitudes;
  for (size_t k = 0; k < count; ++k) magnitudes.push_back(Sgl::abs(want[k]));
  // Only the leading bins are copied, so both arrays have the same length. Bins from `count` on
  // are not looked at here; the half-spectrum cases check them separately.
  EXPECT_TRUE(sgltest::ArraysNear(magnitudes, Float_vector(got.begin(), got.begin() + count), tol))
      << what;
}

// Powers of two run through both the FFT and the DFT calls, the other sizes through the DFT calls
// only. Even and odd lengths are both needed, because the half-spectrum size and the shifted
// centre are computed differently for them.
const size_t kSizes[] = {2, 4, 8, 16, 64, 256, 3, 5, 6, 12, 15};

TEST_F(Fourier, TransformsMatchNumpy) {
  sgltest::LogCapture log;
  for (size_t K : kSizes) {
    SCOPED_TRACE(::testing::Message() << "K=" << K);
    // K & (K - 1) clears the lowest set bit, so only a power of two gives zero: 8 & 7 is 0, while
    // 6 & 5 is 4. Zero would pass as well, but kSizes does not contain it.
    const bool pow2 = (K & (K - 1)) == 0;
    Complex_vector x = Generate(K, static_cast<uint32_t>(K) * 7919u, false);
    Complex_vector plain = Reference(x, "fft");
    Complex_vector shifted = Reference(x, "fftshift");
    for (bool shift : {false, true}) {
      // Built without a size, so the K passed to each call has to be enough on its own. A new
      // object per pass also keeps the shift flag from carrying over.
      Sgl::Fourier fourier;
      fourier.FFTshiftON(shift);
      const Complex_vector& want = shift ? shifted : plain;
      Complex_vector out(K);
      fourier.DFT(K, x, out);
      ExpectSpectrum(out, want, Tolerance(K), shift ? "DFT shifted" : "DFT");
      if (pow2) {
        // FFT overwrites its argument. The copy keeps x intact for the second shift pass and for
        // the inverse check after the loop.
        Complex_vector in_place = x;
        fourier.FFT(K, in_place);
        ExpectSpectrum(in_place, want, Tolerance(K), shift ? "FFT shifted" : "FFT");
      }
    }
    if (pow2) {
      // The shift flag is not touched on this object: the inverse is checked on spectra in plain
      // order, with bin 0 first.
      Sgl::Fourier fourier(K);
      Complex_vector back = plain;  // IFFT(FFT(x)) = x, also against numpy's ifft
      Complex_vector spectrum(K);
      fourier.DFT(K, x, spectrum);
      fourier.IFFT(K, spectrum);
      // The result is compared with x without any scaling, so IFFT itself must supply the factor
      // 1/K. The bound follows the number of halving stages: 2e-6 for K = 2 and 9e-6 for K = 256.
      ExpectSpectrum(spectrum, x, 1e-6 * std::log2(static_cast<double>(K)) + 1e-6, "IFFT(FFT(x))");
      fourier.IFFT(K, back);
      // The inverse divides by K, so the forward bound is divided too; for K = 256 that leaves
      // about 1e-6.
      ExpectSpectrum(back, Reference(plain, "ifft"), Tolerance(K) / static_cast<double>(K), "IFFT");
    }
  }
  // Accepted sizes must be silent, so a stray warning from any call above fails the test even when
  // the numbers agree.
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

TEST_F(Fourier, MagnitudeFamilyMatchesNumpy) {
  sgltest::LogCapture log;
  for (size_t K : kSizes) {
    const bool pow2 = (K & (K - 1)) == 0;
    // For real input bin K - k is the conjugate of bin k, so bins 0 to K/2 carry all the
    // information. Both branches equal K / 2 + 1 in integer arithmetic: 8 gives 5, 6 gives 4, 5
    // gives 3.
    const size_t half = K % 2 == 0 ? K / 2 + 1 : (K + 1) / 2;
    Complex_vector x = Generate(K, static_cast<uint32_t>(K) * 104729u, false);
    // The largest product, 256 * 15485863, still fits in 32 bits. The different multiplier gives
    // the real input a seed of its own.
    Complex_vector xr = Generate(K, static_cast<uint32_t>(K) * 15485863u, true);
    // The same samples in split form, for the overloads that take real and imaginary parts as
    // separate arrays.
    Float_vector re(K), im(K), real(K);
    for (size_t i = 0; i < K; ++i) {
      re[i] = x[i].re;
      im[i] = x[i].im;
      real[i] = xr[i].re;
    }
    for (bool shift : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "K=" << K << (shift ? " shifted" : ""));
      const char* mode = shift ? "fftshift" : "fft";
      Complex_vector want = Reference(x, mode);
      Complex_vector want_real = Reference(xr, mode);
      // Fetched in plain order even while the shift is on, since the half-spectrum calls are
      // expected to disregard the flag.
      Complex_vector want_real_half = Reference(xr, "fft");
      Sgl::Fourier fourier;
      fourier.FFTshiftON(shift);
      const double tol = Tolerance(K);
      // A magnitude cannot be negative, so -1 marks a bin that was not written. The buffer is
      // refilled before each call; otherwise correct values left by the previous method could hide
      // a method that writes nothing.
      Float_vector out(K, -1);

      fourier.absDFT(K, out, x);
      ExpectMagnitudes(out, want, K, tol, "absDFT");
      std::fill(out.begin(), out.end(), -1);
      fourier.absDFT(K, out, re, im);
      ExpectMagnitudes(out, want, K, tol, "absDFT split");
      std::fill(out.begin(), out.end(), -1);
      fourier.absDFTR(K, out, real, false);
      ExpectMagnitudes(out, want_real, K, tol, "absDFTR");
      std::fill(out.begin(), out.end(), -1);
      fourier.absDFTR(K, out, real, true);  // never shifted
      ExpectMagnitudes(out, want_real_half, half, tol, "absDFTR half");
      for (size_t k = half; k < K; ++k) EXPECT_EQ(out[k], -1) << "absDFTR half wrote bin " << k;

      // The remaining methods are run for powers of two only; the DFT-named ones above have
      // covered every size.
      if (!pow2) continue;
      std::fill(out.begin(), out.end(), -1);
      fourier.absFFT(K, out, x);
      ExpectMagnitudes(out, want, K, tol, "absFFT");
      std::fill(out.begin(), out.end(), -1);
      fourier.absFFT(K, out, re, im);
      ExpectMagnitudes(out, want, K, tol, "absFFT split");
      std::fill(out.begin(), out.end(), -1);
      fourier.abs2FFT(K, out, x);
      std::vector<double> powers, bounds;
      for (size_t k = 0; k < K; ++k) {
        powers.push_back(Sgl::abs2(want[k]));
        // An error d in a magnitude m becomes about 2 * m * d in its square, so the bound has to
        // grow with m. With K = 8, tol is 1.6e-5 and a magnitude of 3 allows 4 * 1.6e-5 * 4 =
        // 2.56e-4.
        bounds.push_back(4 * tol * (1 + Sgl::abs(want[k])));
      }
      EXPECT_TRUE(sgltest::ArraysNear(powers, out, bounds)) << "abs2FFT";
      std::fill(out.begin(), out.end(), -1);
      fourier.absFFTR(K, out, real, false);
      ExpectMagnitudes(out, want_real, K, tol, "absFFTR");
      std::fill(out.begin(), out.end(), -1);
      fourier.absFFTR(K, out, real, true);
      // K is even here, so K / 2 + 1 is the same count as `half`.
      ExpectMagnitudes(out, want_real_half, K / 2 + 1, tol, "absFFTR half");
      for (size_t k = K / 2 + 1; k < K; ++k)
        EXPECT_EQ(out[k], -1) << "absFFTR half wrote bin " << k;
    }
  }
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

// These spectra follow from the definition of the transform, so this test needs no numpy and still
// checks sign, scale and bin order.
TEST_F(Fourier, KnownSpectra) {
  Sgl::Fourier fourier(8);
  Complex_vector delta(8), ones(8, Complex(1.0f)), tone(8), out(8);
  delta[0] = Complex(1.0f);
  for (int n = 0; n < 8; ++n) {
    Float angle = Sgl::M_PIx2 * static_cast<Float>(3 * n) / 8;
    // The tone turns in the positive direction, three cycles in 8 samples. The forward transform
    // must gather it in bin 3; with the opposite sign in the exponent it would appear in bin 5.
    tone[n] = Complex(std::cos(angle), std::sin(angle));
  }
  fourier.DFT(8, delta, out);
  for (const Complex& v : out) {
    EXPECT_NEAR(v.re, 1, 1e-6);
    EXPECT_NEAR(v.im, 0, 1e-6);
  }
  fourier.DFT(8, ones, out);
  EXPECT_NEAR(out[0].re, 8, 1e-5);
  // Bin 0 sums eight ones to 8, with no 1/K factor in the forward direction. In the other bins the
  // terms cancel.
  for (int k = 1; k < 8; ++k) EXPECT_NEAR(Sgl::abs(out[k]), 0, 1e-5);
  fourier.DFT(8, tone, out);
  EXPECT_NEAR(out[3].re, 8, 1e-5);
  fourier.FFTshiftON(true);
  fourier.DFT(8, tone, out);
  // The shift moves bin k to (k + 4) mod 8, so the tone goes from 3 to 7.
  EXPECT_NEAR(out[7].re, 8, 1e-5);

  // Zero frequency lands in the middle for sizes that are not powers of two.
  for (size_t K : {6ul, 5ul}) {
    // The object was built for 8 points and still has the shift on; it must accept the new
    // lengths. K = 6 puts the constant in bin 3, K = 5 in bin 2.
    Complex_vector c(K, Complex(1.0f)), o(K);
    fourier.DFT(K, c, o);
    EXPECT_NEAR(o[K / 2].re, static_cast<Float>(K), 1e-5) << "K=" << K;
  }

  // Real input of length 6: absDFTR equals absDFT with zero imaginary parts, bins 4 and 5 too.
  fourier.FFTshiftON(false);
  Complex_vector x = Generate(6, 99, true);
  Float_vector real(6), from_real(6), from_complex(6);
  for (int i = 0; i < 6; ++i) real[i] = x[i].re;
  fourier.absDFTR(6, from_real, real, false);
  fourier.absDFT(6, from_complex, x);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(from_real[k], from_complex[k], 1e-6) << k;
}

TEST_F(Fourier, BadSizesAreRefusedAndLeaveOutputs) {
  sgltest::LogCapture log;
  Sgl::Fourier fresh;
  fresh.resize(0);  // already size 0: nothing happens, nothing is said
  EXPECT_TRUE(log.lines().empty());
  Float_vector values(4, 1.0f);
  // Neither 2 + 3i here nor the ones above are changed by a refused call, and both are compared
  // value by value after each case.
  Complex_vector data(4, Complex(2.0f, 3.0f));

  // Each row holds a trace label, the source the error must name and one call to refuse. The
  // outputs have 4 elements, so the sizes in the rows are to be read against 4.
  const struct {
    const char* what;
    const char* source;
    // A lambda without captures converts to this plain function pointer, so a row can reach the
    // object and the outputs only through the parameters. One signature serves both complex and
    // float outputs.
    void (*call)(Sgl::Fourier&, Complex_vector&, Float_vector&);
  } cases[] = {
      {"resize 1", "Sgl::Fourier::resize",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector&) { f.resize(1); }},
      {"FFT 1", "Sgl::Fourier::FFT",
       [](Sgl::Fourier& f, Complex_vector& c, Float_vector&) { f.FFT(1, c); }},
      {"FFT 0", "Sgl::Fourier::FFT",
       [](Sgl::Fourier& f, Complex_vector& c, Float_vector&) { f.FFT(0, c); }},
      {"IFFT 1", "Sgl::Fourier::IFFT",
       [](Sgl::Fourier& f, Complex_vector& c, Float_vector&) { f.IFFT(1, c); }},
      {"DFT 1", "Sgl::Fourier::DFT",
       [](Sgl::Fourier& f, Complex_vector& c, Float_vector&) {
         Complex_vector in(c.size());
         f.DFT(1, in, c);
       }},
      {"absDFTR 0", "Sgl::Fourier::absDFTR",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         f.absDFTR(0, v, Float_vector(4), false);
       }},
      {"FFT of 6 points", "Sgl::Fourier::FFT",
       [](Sgl::Fourier& f, Complex_vector& c, Float_vector&) { f.FFT(6, c); }},
      {"FFT longer than data", "Sgl::Fourier::FFT",
       [](Sgl::Fourier& f, Complex_vector& c, Float_vector&) { f.FFT(8, c); }},
      {"DFT sizes differ", "Sgl::Fourier::DFT",
       [](Sgl::Fourier& f, Complex_vector& c, Float_vector&) { f.DFT(4, Complex_vector(5), c); }},
      {"absFFT size differs", "Sgl::Fourier::absFFT",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         // The input is longer than the transform, not shorter: a mismatch is refused even though
         // enough data is present.
         f.absFFT(4, v, Complex_vector(8));
       }},
      {"split absFFT short imaginary part", "Sgl::Fourier::absFFT",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         f.absFFT(8, v, Float_vector(8), Float_vector(2));
       }},
      {"split absFFT short output", "Sgl::Fourier::absFFT",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         // Both input parts have the full 8 points, so the 4-element output is the only thing too
         // short.
         f.absFFT(8, v, Float_vector(8), Float_vector(8));
       }},
      {"abs2FFT size differs", "Sgl::Fourier::abs2FFT",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         f.abs2FFT(4, v, Complex_vector(3));
       }},
      {"absFFTR short input", "Sgl::Fourier::absFFTR",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         f.absFFTR(4, v, Float_vector(2), true);
       }},
      {"absDFT short split input", "Sgl::Fourier::absDFT",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         // Output and real part are long enough for 3 points; only the imaginary part falls short.
         f.absDFT(3, v, Float_vector(3), Float_vector(1));
       }},
      {"absDFTR short output", "Sgl::Fourier::absDFTR",
       [](Sgl::Fourier& f, Complex_vector&, Float_vector& v) {
         // Four elements would hold the half spectrum of 6 points, but the full one is requested
         // and needs 6.
         f.absDFTR(6, v, Float_vector(6), false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture is shared by all rows, so it is emptied to make the count below belong to this
    // row alone.
    log.clear();
    Sgl::Fourier fourier(4);
    Complex_vector out = data;
    Float_vector mags = values;
    c.call(fourier, out, mags);
    // Exactly one error: a refusal reported again by an inner or outer method would count twice
    // and fail.
    EXPECT_EQ(log.ErrorCount(), 1u) << log.Dump();
    EXPECT_TRUE(log.HasError(c.source, "")) << log.Dump();
    for (const Complex& v : out) EXPECT_TRUE(v.re == 2.0f && v.im == 3.0f);
    EXPECT_EQ(mags, values);
    // The object still works at its size afterwards.
    Complex_vector probe(4, Complex(1.0f)), spectrum(4);
    // Four ones add up to 4 in bin 0, which shows that the refused call left the object usable at
    // size 4.
    fourier.DFT(4, probe, spectrum);
    EXPECT_NEAR(spectrum[0].re, 4, 1e-6);
  }
  log.clear();
  // The constructor's complaint carries resize as its source, so the size rule is reported in the
  // same words for both ways of setting a size.
  Sgl::Fourier bad(1);
  EXPECT_TRUE(log.HasError("Sgl::Fourier::resize", "at least 2"));
}

}  // namespace
