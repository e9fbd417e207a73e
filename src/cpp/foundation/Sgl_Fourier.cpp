// The Fourier transforms: radix-2 butterflies (scalar, baseline and AVX2 variants), the direct
// sum for other sizes, magnitude spectra and FFT-shifted order.
#include "Sgl_Fourier.h"

#include "Sgl_logstream.h"
#include "Sgl_vector_code.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Sgl {
Fourier::Fourier()
    : K(0),
      K2(0),
      fft(),
      cSin(),
      RevBitTable(),
      FFTshift_RevBitTable(),
      StageTwiddle(),
      StageMagnitudes(),
      SwapPairs(),
      IsFFT(false),
      isFFTshiftON(false),
      Kbit(0),
      StagesRoutine(nullptr),
      MagnitudesRoutine(nullptr) {
  PickRoutines();
}

Fourier::Fourier(const unsigned long& K_new) : Fourier() { resize(K_new); }

void Fourier::resize(const unsigned long& K_in) {
  if (K_in == K) return;
  // Sizes 0 and 1 have no halving count (the table set-up would never end): refused, the
  // tables of the current size stay.
  if (K_in < 2) {
    LogError("Sgl::Fourier::resize") << "Transform size must be at least 2" << std::endl;
    return;
  }
  K = K_in;
  K2 = K / 2 + 1;
  PickRoutines();
  IsFFT = CheckIsFFT(K);

  fft.assign(K, Complex());
  cSin.assign(K, Complex());
  RevBitTable.assign(K, 0);
  FFTshift_RevBitTable.assign(K, 0);

  Kbit = 0;
  for (uint64_t half = K / 2; half > 1; half /= 2) ++Kbit;

  for (uint64_t i = 0; i < K; ++i) {
    Float angle = (M_PIx2 * static_cast<Float>(i)) / static_cast<Float>(K);
    cSin[i] = Complex(static_cast<Float>(std::cos(static_cast<double>(angle))),
                      static_cast<Float>(-std::sin(static_cast<double>(angle))));
    RevBitTable[i] = BitRev(i, Kbit + 1);
    FFTshift_RevBitTable[(i + K / 2) % K] = RevBitTable[i];
  }
  // Group g of every stage takes the twiddle of the bit-reversed group number; the swaps of
  // the output order are listed once (a test per position mispredicts half the time).
  StageTwiddle.clear();
  StageMagnitudes.clear();
  SwapPairs.clear();
  if (IsFFT) {
    StageTwiddle.resize(K / 2);
    StageMagnitudes.assign(K, 0.0f);
    for (uint64_t g = 0; g < K / 2; ++g) StageTwiddle[g] = cSin[RevBitTable[g] >> 1];
    for (uint64_t i = 0; i + 1 < K; ++i) {
      if (RevBitTable[i] > i) {
        SwapPairs.push_back(static_cast<uint32_t>(i));
        SwapPairs.push_back(static_cast<uint32_t>(RevBitTable[i]));
      }
    }
  }
}

bool Fourier::CheckIsFFT(const unsigned long& K_in) {
  if (K_in == 0) return false;
  uint64_t bits = 0;
  for (uint64_t value = K_in; value > 1; value /= 2) ++bits;
  return K_in == (uint64_t(1) << bits);
}

uint64_t Fourier::BitRev(uint64_t x, const uint64_t& s) {
  uint64_t result = 0;
  for (uint64_t i = 0; i < s; ++i) {
    result = result * 2 + (x & 1);
    x = x / 2;
  }
  return result;
}

void Fourier::FFTshiftON(const bool& val) { isFFTshiftON = val; }

bool Fourier::Prepare(const char* source, const unsigned long& N, bool needs_power_of_two) {
  if (N < 2) {
    LogError(source) << "Transform size must be at least 2" << std::endl;
    return false;
  }
  if (N != K) resize(N);
  if (needs_power_of_two && !IsFFT) {
    LogError(source) << "Transform size is not a power of two" << std::endl;
    return false;
  }
  return true;
}

namespace {

// Every form of the radix-2 stages below computes, for each butterfly, the same products and
// sums of the same operands: T = W * hi (re = W.re hi.re - W.im hi.im, im = W.im hi.re +
// W.re hi.im), hi = lo - T, lo = lo + T. Only the grouping of butterflies into registers and the
// order in which independent butterflies of one stage run differ, so every variant gives the
// same bits. Stage s (span M = K / 2^(s+1)) gives group g the twiddle tw[g].

void ButterflyStagesScalar(Complex* x, const Complex* tw, uint64_t K) {
  for (uint64_t M = K / 2; M >= 1; M /= 2) {
    for (uint64_t a = 0, g = 0; a < K; a += 2 * M, ++g) {
      const Complex W = tw[g];
      Complex* __restrict lo = x + a;
      Complex* __restrict hi = x + a + M;
      for (uint64_t t = 0; t < M; ++t) {
        const Complex T = W * hi[t];
        hi[t] = lo[t] - T;
        lo[t] += T;
      }
    }
  }
}

#if defined(__SSE2__)
// Butterflies on two complex values per register: wr / wi hold the twiddles' real / imaginary
// parts, each in both lanes of its value. a - b is a + (-b), bit for bit.
[[gnu::always_inline]] inline void Butterfly2(__m128& lo, __m128& hi, __m128 wr, __m128 wi) {
  const __m128 re_sign = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
  const __m128 p1 = _mm_mul_ps(hi, wr);
  const __m128 p2 = _mm_mul_ps(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(2, 3, 0, 1)), wi);
  const __m128 T = _mm_add_ps(p1, _mm_xor_ps(p2, re_sign));
  hi = _mm_sub_ps(lo, T);
  lo = _mm_add_ps(lo, T);
}

// Stage of span M >= 2 on its own, or with the next (span M/2 >= 2) in the same pass: each value
// is loaded and stored once for both stages.
inline void SpanStage2(float* f, const Complex* tw, uint64_t K, uint64_t M) {
  for (uint64_t a = 0, g = 0; a < K; a += 2 * M, ++g) {
    const __m128 wr = _mm_set1_ps(tw[g].re);
    const __m128 wi = _mm_set1_ps(tw[g].im);
    float* lo = f + 2 * a;
    float* hi = f + 2 * (a + M);
    for (uint64_t t = 0; t < 2 * M; t += 4) {
      __m128 l = _mm_loadu_ps(lo + t);
      __m128 h = _mm_loadu_ps(hi + t);
      Butterfly2(l, h, wr, wi);
      _mm_storeu_ps(lo + t, l);
      _mm_storeu_ps(hi + t, h);
    }
  }
}

inline void SpanStagePair2(float* f, const Complex* tw, uint64_t K, uint64_t M) {
  const uint64_t Q = M / 2;
  for (uint64_t a = 0, g = 0; a < K; a += 2 * M, ++g) {
    const __m128 wr = _mm_set1_ps(tw[g].re), wi = _mm_set1_ps(tw[g].im);
    const __m128 wr0 = _mm_set1_ps(tw[2 * g].re), wi0 = _mm_set1_ps(tw[2 * g].im);
    const __m128 wr1 = _mm_set1_ps(tw[2 * g + 1].re), wi1 = _mm_set1_ps(tw[2 * g + 1].im);
    float* p0 = f + 2 * a;
    float* p1 = f + 2 * (a + Q);
    float* p2 = f + 2 * (a + M);
    float* p3 = f + 2 * (a + M + Q);
    for (uint64_t t = 0; t < 2 * Q; t += 4) {
      __m128 A = _mm_loadu_ps(p0 + t), B = _mm_loadu_ps(p1 + t);
      __m128 C = _mm_loadu_ps(p2 + t), D = _mm_loadu_ps(p3 + t);
      Butterfly2(A, C, wr, wi);
      Butterfly2(B, D, wr, wi);
      Butterfly2(A, B, wr0, wi0);
      Butterfly2(C, D, wr1, wi1);
      _mm_storeu_ps(p0 + t, A);
      _mm_storeu_ps(p1 + t, B);
      _mm_storeu_ps(p2 + t, C);
      _mm_storeu_ps(p3 + t, D);
    }
  }
}

// Spans 2 and 1 on four values: one group of span 2, then its two groups of span 1, whose
// low and high values are gathered into one register each.
inline void LastSpans2(float* f, const Complex* tw, uint64_t K) {
  const float* w = reinterpret_cast<const float*>(tw);
  for (uint64_t a = 0; a < K; a += 4) {
    __m128 v0 = _mm_loadu_ps(f + 2 * a);
    __m128 v1 = _mm_loadu_ps(f + 2 * a + 4);
    const Complex W = tw[a / 4];
    Butterfly2(v0, v1, _mm_set1_ps(W.re), _mm_set1_ps(W.im));
    __m128 l = _mm_movelh_ps(v0, v1);
    __m128 h = _mm_movehl_ps(v1, v0);
    const __m128 wv = _mm_loadu_ps(w + a);  // groups a/2 and a/2 + 1
    Butterfly2(l, h, _mm_shuffle_ps(wv, wv, _MM_SHUFFLE(2, 2, 0, 0)),
               _mm_shuffle_ps(wv, wv, _MM_SHUFFLE(3, 3, 1, 1)));
    _mm_storeu_ps(f + 2 * a, _mm_movelh_ps(l, h));
    _mm_storeu_ps(f + 2 * a + 4, _mm_movehl_ps(h, l));
  }
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define SGL_FFT_AVX2 [[gnu::target("avx2,no-fma")]]

// Four complex values per register; addsub subtracts in the real lanes and adds in the
// imaginary ones, the same two operations as the scalar product.
SGL_FFT_AVX2 [[gnu::always_inline]] inline void Butterfly4(__m256& lo, __m256& hi, __m256 wr,
                                                           __m256 wi) {
  const __m256 p1 = _mm256_mul_ps(hi, wr);
  const __m256 p2 = _mm256_mul_ps(_mm256_permute_ps(hi, _MM_SHUFFLE(2, 3, 0, 1)), wi);
  const __m256 T = _mm256_addsub_ps(p1, p2);
  hi = _mm256_sub_ps(lo, T);
  lo = _mm256_add_ps(lo, T);
}

SGL_FFT_AVX2 inline void SpanStage4(float* f, const Complex* tw, uint64_t K, uint64_t M) {
  for (uint64_t a = 0, g = 0; a < K; a += 2 * M, ++g) {
    const __m256 wr = _mm256_set1_ps(tw[g].re);
    const __m256 wi = _mm256_set1_ps(tw[g].im);
    float* lo = f + 2 * a;
    float* hi = f + 2 * (a + M);
    for (uint64_t t = 0; t < 2 * M; t += 8) {
      __m256 l = _mm256_loadu_ps(lo + t);
      __m256 h = _mm256_loadu_ps(hi + t);
      Butterfly4(l, h, wr, wi);
      _mm256_storeu_ps(lo + t, l);
      _mm256_storeu_ps(hi + t, h);
    }
  }
}

SGL_FFT_AVX2 inline void SpanStagePair4(float* f, const Complex* tw, uint64_t K, uint64_t M) {
  const uint64_t Q = M / 2;
  for (uint64_t a = 0, g = 0; a < K; a += 2 * M, ++g) {
    const __m256 wr = _mm256_set1_ps(tw[g].re), wi = _mm256_set1_ps(tw[g].im);
    const __m256 wr0 = _mm256_set1_ps(tw[2 * g].re), wi0 = _mm256_set1_ps(tw[2 * g].im);
    const __m256 wr1 = _mm256_set1_ps(tw[2 * g + 1].re), wi1 = _mm256_set1_ps(tw[2 * g + 1].im);
    float* p0 = f + 2 * a;
    float* p1 = f + 2 * (a + Q);
    float* p2 = f + 2 * (a + M);
    float* p3 = f + 2 * (a + M + Q);
    for (uint64_t t = 0; t < 2 * Q; t += 8) {
      __m256 A = _mm256_loadu_ps(p0 + t), B = _mm256_loadu_ps(p1 + t);
      __m256 C = _mm256_loadu_ps(p2 + t), D = _mm256_loadu_ps(p3 + t);
      Butterfly4(A, C, wr, wi);
      Butterfly4(B, D, wr, wi);
      Butterfly4(A, B, wr0, wi0);
      Butterfly4(C, D, wr1, wi1);
      _mm256_storeu_ps(p0 + t, A);
      _mm256_storeu_ps(p1 + t, B);
      _mm256_storeu_ps(p2 + t, C);
      _mm256_storeu_ps(p3 + t, D);
    }
  }
}

// Spans 2 and 1 on eight values: two groups of span 2 (the 128-bit halves hold one group's
// low or high pair), then their four groups of span 1, in lane order g, g+2, g+1, g+3 after
// the unpacking.
SGL_FFT_AVX2 inline void LastSpans4(float* f, const Complex* tw, uint64_t K) {
  const double* wd = reinterpret_cast<const double*>(tw);  // one twiddle per double
  for (uint64_t a = 0; a < K; a += 8) {
    const __m256 v0 = _mm256_loadu_ps(f + 2 * a);
    const __m256 v1 = _mm256_loadu_ps(f + 2 * a + 8);
    __m256 l = _mm256_permute2f128_ps(v0, v1, 0x20);
    __m256 h = _mm256_permute2f128_ps(v0, v1, 0x31);
    const __m256 w2 = _mm256_castpd_ps(_mm256_permute4x64_pd(
        _mm256_castpd128_pd256(_mm_loadu_pd(wd + a / 4)), _MM_SHUFFLE(1, 1, 0, 0)));
    Butterfly4(l, h, _mm256_moveldup_ps(w2), _mm256_movehdup_ps(w2));
    const __m256d u0 = _mm256_castps_pd(_mm256_permute2f128_ps(l, h, 0x20));
    const __m256d u1 = _mm256_castps_pd(_mm256_permute2f128_ps(l, h, 0x31));
    l = _mm256_castpd_ps(_mm256_unpacklo_pd(u0, u1));
    h = _mm256_castpd_ps(_mm256_unpackhi_pd(u0, u1));
    const __m256 w1 = _mm256_castpd_ps(
        _mm256_permute4x64_pd(_mm256_loadu_pd(wd + a / 2), _MM_SHUFFLE(3, 1, 2, 0)));
    Butterfly4(l, h, _mm256_moveldup_ps(w1), _mm256_movehdup_ps(w1));
    const __m256d ld = _mm256_castps_pd(l);
    const __m256d hd = _mm256_castps_pd(h);
    _mm256_storeu_pd(reinterpret_cast<double*>(f + 2 * a), _mm256_unpacklo_pd(ld, hd));
    _mm256_storeu_pd(reinterpret_cast<double*>(f + 2 * a + 8), _mm256_unpackhi_pd(ld, hd));
  }
}
#endif

// |x| = sqrtf(re*re + im*im) or |x|^2 = im*im + re*re of n values in order; the vector forms
// take the same products, sum and correctly rounded root per value.
void MagnitudesScalar(const Complex* x, Float* out, uint64_t n, bool squared) {
  for (uint64_t i = 0; i < n; ++i) out[i] = squared ? abs2(x[i]) : x[i].abs();
}

#if defined(__SSE2__)
inline void MagnitudeBlock4(const float* f, Float* out, bool squared) {
  const __m128 v0 = _mm_loadu_ps(f);
  const __m128 v1 = _mm_loadu_ps(f + 4);
  const __m128 re = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 im = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 m = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
  _mm_storeu_ps(out, squared ? m : _mm_sqrt_ps(m));
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
SGL_FFT_AVX2 inline void MagnitudeBlock8(const float* f, Float* out, bool squared) {
  const __m256 v0 = _mm256_loadu_ps(f);
  const __m256 v1 = _mm256_loadu_ps(f + 8);
  // Per 128-bit half: values 0 1 4 5 | 2 3 6 7; the permutation puts them back in order.
  const __m256 re = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 im = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
  __m256 m = _mm256_add_ps(_mm256_mul_ps(re, re), _mm256_mul_ps(im, im));
  if (!squared) m = _mm256_sqrt_ps(m);
  m = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(m), _MM_SHUFFLE(3, 1, 2, 0)));
  _mm256_storeu_ps(out, m);
}
#endif

// The register code of each variant's width: complex values per register, the stage of one
// span, two spans in one pass, the spans 2 and 1, and a block of magnitudes. Without one (no
// SSE2, no x86-64) the variant runs the scalar loops.
template <vec::Variant V>
struct Registers {
  static constexpr bool kAvailable = false;
};
#if defined(__SSE2__)
template <>
struct Registers<vec::Variant::baseline> {
  static constexpr bool kAvailable = true;
  static constexpr uint64_t kValues = 2;
  static constexpr uint64_t kMagnitudes = 4;
  static constexpr auto SpanStage = SpanStage2;
  static constexpr auto SpanStagePair = SpanStagePair2;
  static constexpr auto LastSpans = LastSpans2;
  static constexpr auto MagnitudeBlock = MagnitudeBlock4;
};
#endif
#if defined(__GNUC__) && defined(__x86_64__)
template <>
struct Registers<vec::Variant::avx2> {
  static constexpr bool kAvailable = true;
  static constexpr uint64_t kValues = 4;
  static constexpr uint64_t kMagnitudes = 8;
  static constexpr auto SpanStage = SpanStage4;
  static constexpr auto SpanStagePair = SpanStagePair4;
  static constexpr auto LastSpans = LastSpans4;
  static constexpr auto MagnitudeBlock = MagnitudeBlock8;
};
#endif

// One body of the stages for both variants, in the registers of the variant's width.
template <vec::Variant V>
[[gnu::always_inline]] inline void Stages(Complex* x, const Complex* tw, uint64_t K) {
  using R = Registers<V>;
  if constexpr (!R::kAvailable) {
    ButterflyStagesScalar(x, tw, K);
  } else {
    if (K < 2 * R::kValues) {
      ButterflyStagesScalar(x, tw, K);
      return;
    }
    float* f = reinterpret_cast<float*>(x);
    uint64_t M = K / 2;
    // Spans down to 4 in pairs of stages (an odd count starts with one alone), then 2 and 1.
    uint64_t wide = 0;
    for (uint64_t m = M; m >= 4; m /= 2) ++wide;
    if (wide % 2 == 1) {
      R::SpanStage(f, tw, K, M);
      M /= 2;
    }
    for (; M >= 8; M /= 4) R::SpanStagePair(f, tw, K, M);
    R::LastSpans(f, tw, K);
  }
}

template <vec::Variant V>
[[gnu::always_inline]] inline void Magnitudes(const Complex* x, Float* out, uint64_t n,
                                              bool squared) {
  using R = Registers<V>;
  uint64_t i = 0;
  if constexpr (R::kAvailable) {
    const float* f = reinterpret_cast<const float*>(x);
    for (; i + R::kMagnitudes <= n; i += R::kMagnitudes)
      R::MagnitudeBlock(f + 2 * i, out + i, squared);
  }
  MagnitudesScalar(x + i, out + i, n - i, squared);
}

}  // namespace

void Fourier::PickRoutines() {
  StagesRoutine = SGL_VEC_ROUTINES(Stages).Pick();
  MagnitudesRoutine = SGL_VEC_ROUTINES(Magnitudes).Pick();
}

void Fourier::Butterflies(Complex_vector& x) { StagesRoutine(x.data(), StageTwiddle.data(), K); }

void Fourier::FFT(const unsigned long& N, Complex_vector& probki) {
  if (!Prepare("Sgl::Fourier::FFT", N, true)) return;
  if (probki.size() < N) {
    LogError("Sgl::Fourier::FFT") << "probki.size() < N" << std::endl;
    return;
  }
  Butterflies(probki);
  if (!isFFTshiftON) {
    Complex* v = probki.data();
    for (size_t p = 0; p < SwapPairs.size(); p += 2)
      std::swap(v[SwapPairs[p]], v[SwapPairs[p + 1]]);
  } else {
    // Not a pairing: reorder through the work buffer.
    std::copy(probki.begin(), probki.begin() + K, fft.begin());
    for (uint64_t j = 0; j < K; ++j) probki[j] = fft[FFTshift_RevBitTable[j]];
  }
}

void Fourier::IFFT(const unsigned long& N, Complex_vector& probki) {
  if (!Prepare("Sgl::Fourier::IFFT", N, true)) return;
  if (probki.size() < N) {
    LogError("Sgl::Fourier::IFFT") << "probki.size() < N" << std::endl;
    return;
  }
  for (uint64_t i = 0; i < K; ++i) probki[i].im = -probki[i].im;
  FFT(N, probki);
  const Float scale = static_cast<Float>(K);
  for (uint64_t i = 0; i < K; ++i) probki[i] = Complex(probki[i].re / scale, -probki[i].im / scale);
}

void Fourier::DirectSum(const Complex_vector& probki_in, uint64_t bins) {
  for (uint64_t k = 0; k < bins; ++k) {
    fft[k] = Complex();
    for (uint64_t n = 0; n < K; ++n) fft[k] += probki_in[n] * cSin[(k * n) % K];
  }
}

void Fourier::DirectSumReal(const Float_vector& probki, uint64_t bins) {
  for (uint64_t k = 0; k < bins; ++k) {
    fft[k] = Complex();
    for (uint64_t n = 0; n < K; ++n) fft[k] += Complex(probki[n]) * cSin[(k * n) % K];
  }
}

void Fourier::DFT(const unsigned long& N, const Complex_vector& probki_in,
                  Complex_vector& probki_out) {
  if (!Prepare("Sgl::Fourier::DFT", N, false)) return;
  IsFFT = CheckIsFFT(N);
  if (probki_in.size() != probki_out.size()) {
    LogError("Sgl::Fourier::DFT") << "probki_in.size() != probki_out.size()" << std::endl;
    return;
  }
  if (probki_in.size() < N) {
    LogError("Sgl::Fourier::DFT") << "probki_in.size() < N" << std::endl;
    return;
  }
  if (IsFFT) {
    if (&probki_in != &probki_out)
      std::copy(probki_in.begin(), probki_in.begin() + K, probki_out.begin());
    FFT(N, probki_out);
    return;
  }
  DirectSum(probki_in, K);
  if (!isFFTshiftON) {
    std::copy(fft.begin(), fft.end(), probki_out.begin());
  } else if (K % 2 == 0) {
    for (uint64_t k = 0; k < K / 2; ++k) {
      probki_out[k] = fft[k + K / 2];
      probki_out[k + K / 2] = fft[k];
    }
  } else {
    const uint64_t h = (K - 1) / 2;
    for (uint64_t k = 0; k < h; ++k) {
      probki_out[k] = fft[k + h + 1];
      probki_out[k + h] = fft[k];
    }
    probki_out[K - 1] = fft[h];
  }
}

// The magnitudes in the stages' order first (contiguous, so in vectors), then reordered.
void Fourier::MagnitudesFromButterflies(Float_vector& abs_fft, bool squared,
                                        const std::vector<uint64_t>& T, uint64_t count) {
  MagnitudesRoutine(fft.data(), StageMagnitudes.data(), K, squared);
  for (uint64_t i = 0; i < count; ++i) abs_fft[i] = StageMagnitudes[T[i]];
}

void Fourier::absFFT(const unsigned long& N, Float_vector& abs_fft, const Complex_vector& probki) {
  if (!Prepare("Sgl::Fourier::absFFT", N, true)) return;
  if (fft.size() != probki.size()) {
    LogError("Sgl::Fourier::absFFT") << "fft.size() != probki.size()" << std::endl;
    return;
  }
  if (abs_fft.size() < N) {
    LogError("Sgl::Fourier::absFFT") << "abs_fft.size() < N" << std::endl;
    return;
  }
  std::copy(probki.begin(), probki.end(), fft.begin());
  Butterflies(fft);
  MagnitudesFromButterflies(abs_fft, false, OutputOrder(), K);
}

void Fourier::absFFT(const unsigned long& N, Float_vector& abs_fft, const Float_vector& probki,
                     const Float_vector& probki_imag) {
  if (!Prepare("Sgl::Fourier::absFFT", N, true)) return;
  if (probki.size() < N || probki_imag.size() < N || abs_fft.size() < N) {
    LogError("Sgl::Fourier::absFFT")
        << "probki, probki_imag and abs_fft must hold N values" << std::endl;
    return;
  }
  for (uint64_t i = 0; i < K; ++i) fft[i] = Complex(probki[i], probki_imag[i]);
  Butterflies(fft);
  MagnitudesFromButterflies(abs_fft, false, OutputOrder(), K);
}

void Fourier::abs2FFT(const unsigned long& N, Float_vector& abs_fft, const Complex_vector& probki) {
  if (!Prepare("Sgl::Fourier::abs2FFT", N, true)) return;
  if (fft.size() != probki.size()) {
    LogError("Sgl::Fourier::abs2FFT") << "fft.size() != probki.size()" << std::endl;
    return;
  }
  if (abs_fft.size() < N) {
    LogError("Sgl::Fourier::abs2FFT") << "abs_fft.size() < N" << std::endl;
    return;
  }
  std::copy(probki.begin(), probki.end(), fft.begin());
  Butterflies(fft);
  MagnitudesFromButterflies(abs_fft, true, OutputOrder(), K);
}

void Fourier::absFFTR(const unsigned long& N, Float_vector& abs_fft, const Float_vector& probki,
                      const bool& JustHalf) {
  if (!Prepare("Sgl::Fourier::absFFTR", N, true)) return;
  const uint64_t out_count = JustHalf ? K / 2 + 1 : K;
  if (probki.size() < N || abs_fft.size() < out_count) {
    LogError("Sgl::Fourier::absFFTR")
        << "probki or abs_fft shorter than the transform needs" << std::endl;
    return;
  }
  for (uint64_t i = 0; i < K; ++i) fft[i] = Complex(probki[i]);
  Butterflies(fft);
  if (JustHalf) {
    // The first half in natural order, shifted or not.
    MagnitudesFromButterflies(abs_fft, false, RevBitTable, K / 2 + 1);
  } else {
    MagnitudesFromButterflies(abs_fft, false, OutputOrder(), K);
  }
}

void Fourier::MagnitudesFromDirectSum(Float_vector& abs_dft) {
  if (!isFFTshiftON) {
    MagnitudesRoutine(fft.data(), abs_dft.data(), K, false);
  } else if (K % 2 == 0) {
    MagnitudesRoutine(fft.data() + K / 2, abs_dft.data(), K / 2, false);
    MagnitudesRoutine(fft.data(), abs_dft.data() + K / 2, K / 2, false);
  } else {
    const uint64_t h = (K - 1) / 2;
    for (uint64_t k = 0; k < h; ++k) {
      abs_dft[k] = fft[k + h + 1].abs();
      abs_dft[k + h] = fft[k].abs();
    }
    abs_dft[K - 1] = fft[h].abs();
  }
}

void Fourier::absDFT(const unsigned long& N, Float_vector& abs_dft, const Complex_vector& probki) {
  if (!Prepare("Sgl::Fourier::absDFT", N, false)) return;
  if (IsFFT) {
    absFFT(N, abs_dft, probki);
    return;
  }
  if (probki.size() < N || abs_dft.size() < N) {
    LogError("Sgl::Fourier::absDFT") << "probki and abs_dft must hold N values" << std::endl;
    return;
  }
  DirectSum(probki, K);
  MagnitudesFromDirectSum(abs_dft);
}

void Fourier::absDFT(const unsigned long& N, Float_vector& abs_dft, const Float_vector& probki,
                     const Float_vector& probki_imag) {
  if (!Prepare("Sgl::Fourier::absDFT", N, false)) return;
  if (IsFFT) {
    absFFT(N, abs_dft, probki, probki_imag);
    return;
  }
  if (probki.size() < N || probki_imag.size() < N || abs_dft.size() < N) {
    LogError("Sgl::Fourier::absDFT")
        << "probki, probki_imag and abs_dft must hold N values" << std::endl;
    return;
  }
  for (uint64_t k = 0; k < K; ++k) {
    fft[k] = Complex();
    for (uint64_t n = 0; n < K; ++n)
      fft[k] += Complex(probki[n], probki_imag[n]) * cSin[(k * n) % K];
  }
  MagnitudesFromDirectSum(abs_dft);
}

void Fourier::absDFTR(const unsigned long& N, Float_vector& abs_dft, const Float_vector& probki,
                      const bool& JustHalf) {
  if (!Prepare("Sgl::Fourier::absDFTR", N, false)) return;
  if (IsFFT) {
    absFFTR(N, abs_dft, probki, JustHalf);
    return;
  }
  // For real input |X[K-k]| = |X[k]|: only the first half is summed.
  const uint64_t bins = (K % 2 == 0) ? K / 2 + 1 : (K + 1) / 2;
  if (probki.size() < N || abs_dft.size() < (JustHalf ? bins : K)) {
    LogError("Sgl::Fourier::absDFTR")
        << "probki or abs_dft shorter than the transform needs" << std::endl;
    return;
  }
  DirectSumReal(probki, bins);
  if (JustHalf) {
    for (uint64_t k = 0; k < bins; ++k) abs_dft[k] = fft[k].abs();
  } else if (!isFFTshiftON) {
    for (uint64_t k = 0; k < bins; ++k) abs_dft[k] = fft[k].abs();
    for (uint64_t k = 1; k < bins; ++k) {
      if (K - k >= bins) abs_dft[K - k] = fft[k].abs();
    }
  } else if (K % 2 == 1) {
    const uint64_t h = (K - 1) / 2;
    abs_dft[h] = fft[0].abs();
    for (uint64_t p = 1; p <= h; ++p) abs_dft[h + p] = abs_dft[h - p] = fft[p].abs();
  } else {
    abs_dft[0] = fft[K / 2].abs();
    abs_dft[K / 2] = fft[0].abs();
    for (uint64_t p = 1; p < K / 2; ++p) abs_dft[K / 2 + p] = abs_dft[K / 2 - p] = fft[p].abs();
  }
}

}  // namespace Sgl
