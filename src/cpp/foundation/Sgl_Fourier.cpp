#include "Sgl_Fourier.h"

#include "Sgl_logstream.h"
#include "Sgl_vector_code.h"

#include <algorithm>
#include <cmath>

namespace Sgl {
Fourier::Fourier()
    : K(0), K2(0), fft(), cSin(), RevBitTable(), FFTshift_RevBitTable(), IsFFT(false), isFFTshiftON(false), Kbit(0) {}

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

// The radix-2 stages on x[0 .. K-1]; every variant below compiles this same body, so the products
// and sums are the same (no FMA anywhere) and only the width of the registers changes.
[[gnu::always_inline]] inline void ButterflyStages(Complex* x, const Complex* cSin, const uint64_t* rev,
                                                   uint64_t K, uint64_t stages) {
  uint64_t M = K / 2;
  uint64_t shift = stages;
  for (uint64_t s = 0; s < stages; ++s) {
    for (uint64_t a = 0; a < K; a += 2 * M) {
      const Complex W = cSin[rev[a >> shift] >> 1];
      Complex* __restrict lo = x + a;
      Complex* __restrict hi = x + a + M;
      for (uint64_t t = 0; t < M; ++t) {
        const Complex T = W * hi[t];
        hi[t] = lo[t] - T;
        lo[t] += T;
      }
    }
    M = M / 2;
    shift = shift - 1;
  }
}

void ButterflyStagesBaseline(Complex* x, const Complex* cSin, const uint64_t* rev, uint64_t K,
                             uint64_t stages) {
  ButterflyStages(x, cSin, rev, K, stages);
}

#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2,no-fma")]] void ButterflyStagesAvx2(Complex* x, const Complex* cSin, const uint64_t* rev,
                                                       uint64_t K, uint64_t stages) {
  ButterflyStages(x, cSin, rev, K, stages);
}
#endif

}  // namespace

void Fourier::Butterflies(Complex_vector& x) {
  const uint64_t stages = Kbit + 1;
#if defined(__GNUC__) && defined(__x86_64__)
  if (vec::Active() == vec::Variant::avx2) {
    ButterflyStagesAvx2(x.data(), cSin.data(), RevBitTable.data(), K, stages);
    return;
  }
#endif
  ButterflyStagesBaseline(x.data(), cSin.data(), RevBitTable.data(), K, stages);
}

void Fourier::FFT(const unsigned long& N, Complex_vector& probki) {
  if (!Prepare("Sgl::Fourier::FFT", N, true)) return;
  if (probki.size() < N) {
    LogError("Sgl::Fourier::FFT") << "probki.size() < N" << std::endl;
    return;
  }
  Butterflies(probki);
  if (!isFFTshiftON) {
    for (uint64_t i = 0; i + 1 < K; ++i) {
      if (RevBitTable[i] > i) std::swap(probki[i], probki[RevBitTable[i]]);
    }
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

void Fourier::DFT(const unsigned long& N, const Complex_vector& probki_in, Complex_vector& probki_out) {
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
    if (&probki_in != &probki_out) std::copy(probki_in.begin(), probki_in.begin() + K, probki_out.begin());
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

void Fourier::MagnitudesFromButterflies(Float_vector& abs_fft, bool squared) {
  const std::vector<uint64_t>& T = isFFTshiftON ? FFTshift_RevBitTable : RevBitTable;
  for (uint64_t i = 0; i < K; ++i) abs_fft[i] = squared ? abs2(fft[T[i]]) : fft[T[i]].abs();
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
  MagnitudesFromButterflies(abs_fft, false);
}

void Fourier::absFFT(const unsigned long& N, Float_vector& abs_fft, const Float_vector& probki,
                     const Float_vector& probki_imag) {
  if (!Prepare("Sgl::Fourier::absFFT", N, true)) return;
  if (probki.size() < N || probki_imag.size() < N || abs_fft.size() < N) {
    LogError("Sgl::Fourier::absFFT") << "probki, probki_imag and abs_fft must hold N values" << std::endl;
    return;
  }
  for (uint64_t i = 0; i < K; ++i) fft[i] = Complex(probki[i], probki_imag[i]);
  Butterflies(fft);
  MagnitudesFromButterflies(abs_fft, false);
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
  MagnitudesFromButterflies(abs_fft, true);
}

void Fourier::absFFTR(const unsigned long& N, Float_vector& abs_fft, const Float_vector& probki,
                      const bool& JustHalf) {
  if (!Prepare("Sgl::Fourier::absFFTR", N, true)) return;
  const uint64_t out_count = JustHalf ? K / 2 + 1 : K;
  if (probki.size() < N || abs_fft.size() < out_count) {
    LogError("Sgl::Fourier::absFFTR") << "probki or abs_fft shorter than the transform needs" << std::endl;
    return;
  }
  for (uint64_t i = 0; i < K; ++i) fft[i] = Complex(probki[i]);
  Butterflies(fft);
  if (JustHalf) {
    for (uint64_t i = 0; i <= K / 2; ++i) abs_fft[i] = fft[RevBitTable[i]].abs();
  } else {
    MagnitudesFromButterflies(abs_fft, false);
  }
}

void Fourier::MagnitudesFromDirectSum(Float_vector& abs_dft) {
  if (!isFFTshiftON) {
    for (uint64_t k = 0; k < K; ++k) abs_dft[k] = fft[k].abs();
  } else if (K % 2 == 0) {
    for (uint64_t k = 0; k < K / 2; ++k) {
      abs_dft[k] = fft[k + K / 2].abs();
      abs_dft[k + K / 2] = fft[k].abs();
    }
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
    LogError("Sgl::Fourier::absDFT") << "probki, probki_imag and abs_dft must hold N values" << std::endl;
    return;
  }
  for (uint64_t k = 0; k < K; ++k) {
    fft[k] = Complex();
    for (uint64_t n = 0; n < K; ++n) fft[k] += Complex(probki[n], probki_imag[n]) * cSin[(k * n) % K];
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
    LogError("Sgl::Fourier::absDFTR") << "probki or abs_dft shorter than the transform needs" << std::endl;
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
