// Window functions, sinc and the least-squares lowpass design.
// The float formulas are written operation by operation in the order that fixes their bits.
#include "Sgl_logstream.h"
#include "Sgl_misc.h"

#include <cmath>

namespace Sgl {
namespace f {
namespace {

// cos of the angle of order k at n: (2pi * (k*n)) / (size - 1), all in float.
inline Float CosTerm(int k, int n, int size) {
  // Order k makes k full turns between n = 0 and n = size - 1, so both ends of a window get the
  // same cosine. With size = 5, order 1 gives the angles 0, pi/2, pi, 3pi/2 and 2pi. The divisor
  // size - 1 must not be zero, so windows built on this term need at least two samples.
  Float angle = (M_PIx2 * static_cast<Float>(k * n)) / static_cast<Float>(size - 1);
  return COS(angle);
}

// The caller owns buffer and must provide room for size values. Scaling waits until the fill loop
// has ended, because the factor depends on the sum of the whole window.
template <typename Formula>
void FillWindow(int size, Float_ptr buffer, bool normalize, Formula formula) {
  for (int n = 0; n < size; ++n) buffer[n] = formula(n);
  if (normalize) normalise_window(size, buffer);
}

// Triple-angle product for tiny arguments, where sin(a)/a would lose precision.
template <typename T, typename SinFn>
T SincSmall(T pi, T x, SinFn sin_fn) {
  // Repeated use of sin(3a) = 3 sin(a) (1 - 4/3 sin²(a)) turns sin(pi x)/(pi x) into a product of
  // such factors at pi x/3, pi x/9 and so on. Nothing is divided by x, so x = 0 gives exactly 1.
  const T four_thirds = T(4) / T(3);
  T a = pi * x / T(3);
  T s = sin_fn(a);
  T y = T(1) - four_thirds * (s * s);
  // Three more factors, at pi x/9, pi x/27 and pi x/81. What remains of the product is so close to
  // 1 for tiny x that it is dropped.
  for (int i = 0; i < 3; ++i) {
    a = a / T(3);
    s = sin_fn(a);
    y = (T(1) - four_thirds * (s * s)) * y;
  }
  return y;
}

}  // namespace

// Scales the samples so that they add up to 1, which gives a window used as a filter unity gain at
// zero frequency. Four samples of 1 have the sum 4 and become 0.25 each. The sum must not be zero,
// as its reciprocal is the scale.
void normalise_window(int size, Float_ptr buffer) {
  Float sum = 0;
  for (int n = 0; n < size; ++n) sum = buffer[n] + sum;
  Float scale = 1 / sum;
  for (int n = 0; n < size; ++n) buffer[n] = scale * buffer[n];
}

// The ends come to 0.42 - 0.5 + 0.08 = 0 and the centre of an odd-sized window to 0.42 + 0.5 +
// 0.08 = 1, apart from rounding.
void Blackman(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [size](int n) {
    return (0.42f - 0.5f * CosTerm(1, n, size)) + CosTerm(2, n, size) * 0.08f;
  });
}

// The ends stay above zero at 0.53836 - 0.46164 = 0.07672, while the centre of an odd size reaches
// 1.
void Hamming(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize,
             [size](int n) { return 0.53836f - 0.46164f * CosTerm(1, n, size); });
}

// Five samples give 0, 0.5, 1, 0.5, 0 before normalisation, so the first and last sample
// contribute nothing.
void Hann(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [size](int n) { return 0.5f - 0.5f * CosTerm(1, n, size); });
}

void Rectangular(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [](int) { return Float(1); });
}

// A triangle whose end samples are zero. For size = 5, c = 2 and slope = 0.5, giving 0, 0.5, 1,
// 0.5, 0. The slope divides by size - 1, so size must be greater than 1.
void Bartlett(int size, Float_ptr buffer, bool normalize) {
  const Float c = static_cast<Float>(size - 1) / 2;
  const Float slope = 2 / static_cast<Float>(size - 1);
  FillWindow(size, buffer, normalize,
             [c, slope](int n) { return (c - FABS(static_cast<Float>(n) - c)) * slope; });
}

// Differs from Bartlett in that the slope reaches zero half a sample outside the window, so the
// end samples are not zero. For size = 5 the values are 0.2, 0.6, 1, 0.6, 0.2, and size = 1 gives
// a single 1.
void Triangular(int size, Float_ptr buffer, bool normalize) {
  const Float half = static_cast<Float>(size) / 2;
  const Float centre = static_cast<Float>(size - 1) / 2;
  const Float slope = 2 / static_cast<Float>(size);
  FillWindow(size, buffer, normalize, [half, centre, slope](int n) {
    return (half - FABS(static_cast<Float>(n) - centre)) * slope;
  });
}

void Bartlett_Hann(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [size](int n) {
    // ramp runs from 0.5 at the ends to 0 in the centre. The ends therefore get -0.24 + 0.62 -
    // 0.38 = 0 and the centre 0.62 + 0.38 = 1.
    Float ramp = FABS(static_cast<Float>(n) / static_cast<Float>(size - 1) - 0.5f);
    return (ramp * (-0.48f) + 0.62f) - 0.38f * CosTerm(1, n, size);
  });
}

void Nuttall(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [size](int n) {
    return ((0.355768f - 0.487396f * CosTerm(1, n, size)) + CosTerm(2, n, size) * 0.144232f) -
           0.012604f * CosTerm(3, n, size);
  });
}

void Blackman_Harris(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [size](int n) {
    return ((0.35875f - 0.48829f * CosTerm(1, n, size)) + CosTerm(2, n, size) * 0.14128f) -
           0.01168f * CosTerm(3, n, size);
  });
}

void Blackman_Nuttall(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [size](int n) {
    return ((0.3635819f - 0.4891775f * CosTerm(1, n, size)) + CosTerm(2, n, size) * 0.1365995f) -
           0.0106411f * CosTerm(3, n, size);
  });
}

// The unscaled peak is not 1: at the centre of an odd size all five coefficients add up to 4.64,
// and the ends are 0.004. Callers that need a known level should ask for normalisation.
void Flat_top(int size, Float_ptr buffer, bool normalize) {
  FillWindow(size, buffer, normalize, [size](int n) {
    return (((1.0f - 1.93f * CosTerm(1, n, size)) + CosTerm(2, n, size) * 1.29f) -
            CosTerm(3, n, size) * 0.388f) +
           CosTerm(4, n, size) * 0.032f;
  });
}

// A sigma above 0.5 is refused with an error line and buffer keeps its old contents, so the caller
// gets no window in that case.
void Gauss(int size, Float_ptr buffer, Float sigma, bool normalize) {
  if (sigma > 0.5f) {
    LogError("Sgl::f::Gauss") << "Sigma must be less or equal 0.5" << std::endl;
    return;
  }
  const Float centre = static_cast<Float>(size - 1) / 2;
  // sigma is relative to half the window width, and spread is the same deviation in samples. With
  // size = 5 and sigma = 0.5, spread is 1, so the ends lie two deviations out at exp(-2), about
  // 0.135. A zero spread would divide by zero in the formula.
  const Float spread = static_cast<Float>(size - 1) * sigma / 2;
  FillWindow(size, buffer, normalize, [centre, spread](int n) {
    Float t = (static_cast<Float>(n) - centre) / spread;
    return EXP((t * (-0.5f)) * t);
  });
}

// Normalised sinc, sin(pi x)/(pi x). Arguments within 1e-6 of zero take the product form, which
// also covers x = 0, where the quotient would be 0/0.
Float sinc(Float x) {
  if (std::fabs(static_cast<double>(x)) > 1e-6) {
    Float a = M_PIx1 * x;
    return SIN(a) / a;
  }
  return SincSmall<Float>(M_PIx1, x, [](Float v) { return SIN(v); });
}

Prec_Float sinc_prec(Prec_Float x) {
  if (std::fabs(x) > 1e-6L) {
    Prec_Float a = M_PIx1_prec * x;
    return sinl(a) / a;
  }
  return SincSmall<Prec_Float>(M_PIx1_prec, x, [](Prec_Float v) { return sinl(v); });
}

// Works in place: the buffer holds the arguments on entry and the results on return.
void sinc(int size, Float_ptr buffer) {
  for (int n = 0; n < size; ++n) buffer[n] = sinc(buffer[n]);
}

void sinc(const Float_vector& arguments, Float_vector& output) {
  output.resize(arguments.size());
  for (size_t n = 0; n < arguments.size(); ++n) output[n] = sinc(arguments[n]);
}

void sinc(const Float_vector& arguments, Complex_vector& output) {
  output.resize(arguments.size());
  for (size_t n = 0; n < arguments.size(); ++n) output[n] = Complex(sinc(arguments[n]));
}

// Least-squares design of a symmetric lowpass with N taps. fp and fs are fractions of the sampling
// rate: the pass band is 0 to fp, the stop band fs to 0.5. Symmetry leaves M unknown cosine
// coefficients, found from A X = b and then mirrored into h_buffer. With N < 1 an error is logged
// and h_buffer is left as it was.
void LPF_LS(int N, Float fp, Float fs, Float_vector& h_buffer, Float Ws) {
  if (N < 1) {
    LogError("Sgl::f::LPF_LS") << "Number of taps must be at least 1" << std::endl;
    return;
  }
  const Prec_Float L = static_cast<Prec_Float>(N - 1) / 2;
  const int Nodd = N % 2;
  const int M = (N + Nodd) / 2;

  // Normal equations of the weighted squared error: A X = b over the M cosine coefficients.
  Prec_Float_vector b(M, 0.0L);
  // For odd N the first cosine is the constant 1, whose integral over the pass band is fp. The
  // loop below then starts at k = 1; for even N it starts at 0.
  if (Nodd == 1) b[0] = fp;
  for (int k = Nodd; k < M; ++k) {
    double argument = static_cast<double>(2 * k + 1 - Nodd) * static_cast<double>(fp);
    b[k] = b[k] + static_cast<Prec_Float>(fp) * sinc_prec(argument);
  }

  const double fp_half = static_cast<double>(fp) / 2;
  const double fs_half = static_cast<double>(fs) / 2;
  // Ws scales the stop-band error itself, so the squared error carries its square: Ws = 10 weights
  // the stop band by 100.
  const Float stop_weight = Ws * Ws;
  std::vector<Prec_Float_vector> A(M, Prec_Float_vector(M, 0.0L));
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < M; ++j) {
      // A product of two cosines splits into cosines of the index sum and the index difference.
      // For even N the indices sit at half samples, so the sum is (i + 0.5) + (j + 0.5) = i + j +
      // 1.
      const int I1 = i + j + 1 - Nodd;
      const int I2 = i - j;
      Prec_Float pass = fp_half * (sinc_prec(static_cast<Float>(2 * I1) * fp) +
                                   sinc_prec(static_cast<Float>(2 * I2) * fp));
      // Integral from fs to 0.5, formed as the integral up to 0.5 minus the integral up to fs.
      Prec_Float stop =
          0.25L * (sinc_prec(static_cast<double>(I1)) + sinc_prec(static_cast<double>(I2))) -
          fs_half * (sinc_prec(static_cast<Float>(2 * I1) * fs) +
                     sinc_prec(static_cast<Float>(2 * I2) * fs));
      A[i][j] = pass + stop_weight * stop;
    }
  }

  Prec_Float_vector X;
  // Mode 2 picks full pivoting with elimination above and below the diagonal.
  SolveMatrixEqu_prec(A, X, b, 2);

  h_buffer.resize(N);
  // m walks down to the centre and back up, which makes the taps symmetric. N = 5 gives X[2]/2,
  // X[1]/2, X[0], X[1]/2, X[2]/2. N = 4 has no centre tap and gives X[1]/2, X[0]/2, X[0]/2,
  // X[1]/2; m is -1 between the halves, and the increment before the read brings it back to 0.
  int m = M - 1;
  for (int n = 0; n < N; ++n) {
    const Prec_Float position = n;
    if (position < L) {
      h_buffer[n] = static_cast<Float>(X[m] / 2);
      --m;
    } else if (position == L) {
      h_buffer[n] = static_cast<Float>(X[0]);
    } else {
      ++m;
      h_buffer[n] = static_cast<Float>(X[m] / 2);
    }
  }
}

}  // namespace f
}  // namespace Sgl
