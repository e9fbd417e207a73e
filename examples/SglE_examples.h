// The example simulations and numeric checks of the example program. Each is a global function
// that builds its own diagram in the working directory, runs it, frees the clocks and returns.
#pragma once

#include "Sgl_lib.h"

#include <string>

// Linear solvers on one fixed 3x3 system; modes outside the supported ones only log that.
int test_SolveMatrix(int mode);
int test_SolveMatrix_prec(int mode);

// Sampling rate of the wave file Dir/WaveName, or 0 when it cannot be read.
long CheckFs(const std::string& WaveName, const std::string& Dir);

// Two wave files on one domain, an echo loop and a two-channel audio sink.
int test_2();
// Two clock domains joined by a triggered sample selector and a hold.
int test_3();
// A wave file as the phase input of DDS_macro, played as a stereo pair.
int test_7();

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
