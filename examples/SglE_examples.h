// The example simulations and numeric checks of the example program. Each is a global function
// that builds its own diagram in the working directory, runs it, frees the clocks and returns.
#pragma once

#include "Sgl_lib.h"

#include <string>

// Linear solvers on one fixed 3x3 system; modes outside the supported ones only log that.
int test_SolveMatrix(int mode);
int test_SolveMatrix_prec(int mode);
// Random bits through ASK mapping and demapping, written to files before and after.
int test_SymbolMapper();

// Sampling rate of the wave file Dir/WaveName, or 0 when it cannot be read.
long CheckFs(const std::string& WaveName, const std::string& Dir);

// A raw float file fed into both parts of a differential phase detector.
int test_1(int argc, char** argv);
// Two wave files on one domain, an echo loop and a two-channel audio sink.
int test_2();
// Two clock domains joined by a triggered sample selector and a hold.
int test_3();
// A 48000 Hz recording of a pilot and twelve DBPSK sub-channels, demodulated with a pilot loop
// and shared timing recovery; many stages written to "outputs". 1 when the input is not a
// 48000 Hz wave file.
int test_4();
// A wave file as the phase input of DDS_macro, played as a stereo pair.
int test_7();
// A 44100 Hz or 8000 Hz wave file decimated by raw decimators to about 1 kHz.
int test_8();

// Readers of headerless float coefficient files in `dir`: the resampler's filter length, and
// its coefficients with the design rate (0 when the length differs from N_LPF_in); an IIR
// filter's order, and its denominator A, numerator B and the delay before it. A file that
// cannot serve gives 0 and leaves the vectors as they were.
int ReadResamplerCoef(const std::string& name, const std::string& dir);
long ReadResamplerCoef(const std::string& name, const std::string& dir, long N_LPF_in, Sgl::Float_vector& h_LPF);
int ReadIIRCoef(const std::string& name, const std::string& dir);
int ReadIIRCoef(const std::string& name, const std::string& dir, unsigned long Order, Sgl::Complex_vector& A,
                Sgl::Complex_vector& B);

// Complex oscillator with a phase input: z[0] = 1, z[n+1] = z[n] * exp(j(x[n] + w_n)).
class DDS_macro : public Sgl::Macro {
 public:
  DDS_macro(Sgl::Clock_ptr Fp2Clock, Sgl::Float w_n);
  ~DDS_macro() override;

 private:
  Sgl::u::PCCC* alpha_state_correction;
  Sgl::u::Multiplication* Alpha_state_MUL;
  Sgl::u::LoopDelay* Alpha_state;
};
