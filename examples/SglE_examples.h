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

// A QPSK modulator on the bytes of a text file, its two interpolation stages set by
// "matlab/cw3_zad3_h_rc.coef" and "matlab/cw3_zad3_h2.coef"; -1 when they cannot serve.
int test_KVALT_cw_3();
namespace SglE {
// The exercise's bit source, an absolute path fixed when the program is configured.
const char* BitSourcePath();
// The exercise on another bit source; test_KVALT_cw_3 is this on BitSourcePath().
int KvaltCw3(const char* bit_source);
}  // namespace SglE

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

// Sound capture to a file beside a swept oscillator played and recorded, run in 40 segments.
int test_5();
// A 52-stage shift register checked by its tester, the verdicts written to "temp.flt".
int test_6();
// A shaping filter stretched by L behind an image-rejection filter, on "matlab/delta_44100.wav";
// -1 when a coefficient file gives no filter. Switches the log to "log_file.txt".
int test_9();
// A complex FIR from "matlab/test.coef" on the complex "matlab/test_in.flt"; -1 without filter.
int test_10(int argn, char** args);
// A 32-channel polyphase channelizer on "cw5_zad1.flt": three channels decoded into files.
int test_11(int argn, char** args);
// A buffer callback that negates every second sample, across four clocks to the sound card.
int test_12();
// Buffer callbacks of examples 11 and 12, sharing one read area: the whole buffer onto the
// outputs, and four values with the odd ones negated when the identifier is not 0. Neither
// writes more outputs than the area or OutputSamples holds.
void FFTout_clbk(unsigned NoOfInputs, unsigned NoOfOutputs, Sgl::Float_vector& OutputSamples,
                 Sgl::void_ptr* UserDataPtr, unsigned UserDefinedIdentifier,
                 Sgl::Component_ptr Caller);
void BufferCallback(unsigned NoOfInputs, unsigned NoOfOutputs, Sgl::Float_vector& OutputSamples,
                    Sgl::void_ptr* UserDataPtr, unsigned UserDefinedIdentifier,
                    Sgl::Component_ptr Caller);
extern Sgl::Float_ptr read_buffer;
extern int buffer_size;

// Readers of headerless float coefficient files in `dir`: the resampler's filter length, and
// its coefficients with the design rate (0 when the length differs from N_LPF_in); an IIR
// filter's order, and its denominator A, numerator B and the delay before it. A file that
// cannot serve gives 0 and leaves the vectors as they were.
int ReadResamplerCoef(const std::string& name, const std::string& dir);
long ReadResamplerCoef(const std::string& name, const std::string& dir, long N_LPF_in,
                       Sgl::Float_vector& h_LPF);
int ReadIIRCoef(const std::string& name, const std::string& dir);
int ReadIIRCoef(const std::string& name, const std::string& dir, unsigned long Order,
                Sgl::Complex_vector& A, Sgl::Complex_vector& B);

// Callable examples outside the program's sequence. Process: the wave file Dir/WaveName at Fs Hz
// through two rate-conversion stages and five band filters read from "coef"; writes
// "test.out", "test_ind.out", "test_max.out" and "test_puls.out" (raw floats). VarnokSimulation:
// the bits of "Tekst.txt" on ten DBPSK carriers and a pilot, written to "Signal.out" (raw floats
// at 19200 Hz) and played.
void Process(long Fs, const std::string& WaveName, const std::string& Dir, char* tekst);
int VarnokSimulation();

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
