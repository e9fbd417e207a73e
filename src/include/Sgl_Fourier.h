// Discrete Fourier transforms of blocks of samples: radix-2 FFT for powers of two, direct sum
// otherwise, inverse transform, magnitude spectra, optional FFT-shifted order.
// X[k] = sum_n x[n] e^{-j 2 pi k n / K}; the inverse divides by K.
#pragma once

#include "Sgl_types.h"

#include <vector>

namespace Sgl {

class Fourier {
 public:
  Fourier();
  explicit Fourier(const unsigned long& K_new);

  // Rebuilds the tables for size K_in (nothing when unchanged). Sizes below 2 are refused.
  void resize(const unsigned long& K_in);
  // True when K_in is a power of two (1 counts as 2^0).
  bool CheckIsFFT(const unsigned long& K_in);
  // Deliver results with the zero-frequency bin in the middle.
  void FFTshiftON(const bool& val);

  // In-place transforms of N values (N a power of two).
  void FFT(const unsigned long& N, Complex_vector& probki);
  void IFFT(const unsigned long& N, Complex_vector& probki);
  // Forward transform of any size.
  void DFT(const unsigned long& N, const Complex_vector& probki_in, Complex_vector& probki_out);

  // Magnitude spectra; the outputs must already hold N values (K/2 + 1 for the real forms
  // with JustHalf, the computed half for absDFTR).
  void absFFT(const unsigned long& N, Float_vector& abs_fft, const Complex_vector& probki);
  void absFFT(const unsigned long& N, Float_vector& abs_fft, const Float_vector& probki,
              const Float_vector& probki_imag);
  void abs2FFT(const unsigned long& N, Float_vector& abs_fft, const Complex_vector& probki);
  void absFFTR(const unsigned long& N, Float_vector& abs_fft, const Float_vector& probki,
               const bool& JustHalf);
  void absDFT(const unsigned long& N, Float_vector& abs_dft, const Complex_vector& probki);
  void absDFT(const unsigned long& N, Float_vector& abs_dft, const Float_vector& probki,
              const Float_vector& probki_imag);
  void absDFTR(const unsigned long& N, Float_vector& abs_dft, const Float_vector& probki,
               const bool& JustHalf);

 private:
  uint64_t K;
  uint64_t K2;
  Complex_vector fft;
  Complex_vector cSin;
  std::vector<uint64_t> RevBitTable;
  std::vector<uint64_t> FFTshift_RevBitTable;
  // FFT sizes only: the twiddle of each group of a stage (stage s uses the first 2^s), a work
  // row for magnitudes and the index pairs the output order swaps.
  Complex_vector StageTwiddle;
  Float_vector StageMagnitudes;  // magnitudes in the stages' output order
  std::vector<uint32_t> SwapPairs;
  bool IsFFT;
  bool isFFTshiftON;
  uint64_t Kbit;
  // The vector variants of the stages and the magnitudes, picked when the tables are built.
  void (*StagesRoutine)(Complex* x, const Complex* tw, uint64_t K);
  void (*MagnitudesRoutine)(const Complex* x, Float* out, uint64_t n, bool squared);

  void PickRoutines();

  uint64_t BitRev(uint64_t x, const uint64_t& s);

  // Refuses sizes below 2 (and, where asked, sizes that are not powers of two) with an error
  // under `source`; otherwise resizes to N when it differs.
  bool Prepare(const char* source, const unsigned long& N, bool needs_power_of_two);
  // Radix-2 stages in place on K values; position i then holds bin RevBitTable[i].
  void Butterflies(Complex_vector& x);
  // Direct sums of bins 0 .. bins-1 into fft.
  void DirectSum(const Complex_vector& probki_in, uint64_t bins);
  void DirectSumReal(const Float_vector& probki, uint64_t bins);
  // Where output position i finds its bin among the stages' outputs.
  const std::vector<uint64_t>& OutputOrder() const {
    return isFFTshiftON ? FFTshift_RevBitTable : RevBitTable;
  }
  // abs_fft[i] = the magnitude of the stages' output T[i] in fft, i < count.
  void MagnitudesFromButterflies(Float_vector& abs_fft, bool squared,
                                 const std::vector<uint64_t>& T, uint64_t count);
  void MagnitudesFromDirectSum(Float_vector& abs_dft);
};

}  // namespace Sgl
