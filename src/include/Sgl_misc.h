// Numeric and small helpers: linear solvers, windows, sinc, least-squares lowpass design,
// error rates, gcd, version banner, sample sizes and directory creation.
#pragma once

#include "Sgl_types.h"

#include <string>
#include <vector>

namespace Sgl {
namespace e {

// Kind of a coefficient file (bit set).
enum class LoadCoef_Type : uint32_t {
  error = 0,
  real = 1,
  complex = 2,
  FIR = 4,
  IIR = 8,
  FIR_real = 5,
  FIR_complex = 6,
  IIR_real = 9,
  IIR_complex = 10
};

inline LoadCoef_Type operator|(LoadCoef_Type left, LoadCoef_Type right) {
  return static_cast<LoadCoef_Type>(static_cast<uint32_t>(left) | static_cast<uint32_t>(right));
}

}  // namespace e

// Library version record.
struct libver {
  uint8_t major;
  uint8_t minor;
  uint16_t build;
};

libver lib_version();
// Multi-line version banner (no final newline).
std::string lib_version_string();

namespace f {

// --- Linear equation solvers (A·X = B, Size = B_in.size(); A_in needs Size rows of at least
// Size values). On bad sizes they log an error and leave X untouched.
void SolveMatrixEqu(const std::vector<Float_vector>& A_in, Float_vector& X,
                    const Float_vector& B_in);
// Float interface, computed in long double.
void SolveMatrixEqu_prec(const std::vector<Float_vector>& A_in, Float_vector& X_in,
                         const Float_vector& B_in);
// Long double; use_pivoting 0 none, 1 partial, 2 full (Gauss-Jordan); other values give zeros.
void SolveMatrixEqu_prec(const std::vector<Prec_Float_vector>& A_in, Prec_Float_vector& X_in,
                         const Prec_Float_vector& B_in, int use_pivoting);

// --- Error rates
Float SER4QPSK(Float SNR_lin);
Float BER4BPSK(Float SNR_lin);

// --- Windows: fill buffer[0 .. size-1]; with normalize the window sums to 1.
void normalise_window(int size, Float_ptr buffer);
void Blackman(int size, Float_ptr buffer, bool normalize);
void Hamming(int size, Float_ptr buffer, bool normalize);
void Hann(int size, Float_ptr buffer, bool normalize);
void Rectangular(int size, Float_ptr buffer, bool normalize);
void Bartlett(int size, Float_ptr buffer, bool normalize);
void Triangular(int size, Float_ptr buffer, bool normalize);
void Bartlett_Hann(int size, Float_ptr buffer, bool normalize);
void Nuttall(int size, Float_ptr buffer, bool normalize);
void Blackman_Harris(int size, Float_ptr buffer, bool normalize);
void Blackman_Nuttall(int size, Float_ptr buffer, bool normalize);
void Flat_top(int size, Float_ptr buffer, bool normalize);
void Gauss(int size, Float_ptr buffer, Float sigma, bool normalize);

// --- Normalised sinc, sin(pi x)/(pi x)
Float sinc(Float x);
Prec_Float sinc_prec(Prec_Float x);
void sinc(int size, Float_ptr buffer);
void sinc(const Float_vector& arguments, Float_vector& output);
void sinc(const Float_vector& arguments, Complex_vector& output);

// --- Least-squares linear-phase lowpass of N taps; fp, fs in cycles per sample; Ws weights
// the stopband error.
void LPF_LS(int N, Float fp, Float fs, Float_vector& h_buffer, Float Ws);

// --- Small helpers
uint64_t gcd(uint64_t a, uint64_t b);
// Bytes per sample; 0 for bit types, -1 for types without a size here.
int32_t SampleType2SampleSize(e::SampleType type);
// Creates one directory (in parent_dir unless empty); true when it exists afterwards.
bool MakeDir(const std::string dir_name, const std::string parent_dir);
// Creates the missing directories of a path below its deepest existing leading part.
void MakeDir_Ex(const std::string dir_name);

}  // namespace f
}  // namespace Sgl

// The version record behind Sgl::lib_version.
extern const Sgl::libver VersionData;
