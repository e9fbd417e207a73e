// Window functions, sinc, the least-squares lowpass design and the error-rate functions against
// scipy/numpy, hand values and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "array_compare.h"
#include "log_capture.h"
#include "oracle.h"
#include "quiet_log.h"

namespace {

using Windows = QuietLog;
using Sinc = QuietLog;
using LowpassDesign = QuietLog;
using ErrorRates = QuietLog;

using Sgl::Float;
using Sgl::Float_vector;

// The arguments are the window's size, the buffer to fill and whether to scale the result to a sum
// of one.
typedef void (*WindowFn)(int, Sgl::Float_ptr, bool);

// Sizes are kept per window because Triangular agrees with the reference only at even ones.
struct WindowCase {
  const char* name;
  WindowFn fn;
  std::vector<int> sizes;
};

// The buffer starts at -99, a value none of these windows takes, so a point the function fails to
// write shows up in the comparison.
std::vector<Float> MakeWindow(WindowFn fn, int size, bool normalize) {
  std::vector<Float> w(size, -99.0f);
  fn(size, w.data(), normalize);
  return w;
}

// One oracle call computes all windows and returns them end to end. The loops that build the specs
// and those that read the results must therefore run in the same order, with offset marking the
// next window.
TEST_F(Windows, MatchScipy) {
  const std::vector<int> sizes = {2, 5, 8, 33, 64};
  const WindowCase cases[] = {
      {"Blackman", Sgl::f::Blackman, sizes},
      {"Hamming", Sgl::f::Hamming, sizes},
      {"Hann", Sgl::f::Hann, sizes},
      {"Rectangular", Sgl::f::Rectangular, sizes},
      {"Bartlett", Sgl::f::Bartlett, sizes},
      {"Triangular", Sgl::f::Triangular, {2, 4, 8, 32}},  // odd sizes differ from scipy's triang
      {"Bartlett_Hann", Sgl::f::Bartlett_Hann, sizes},
      {"Nuttall", Sgl::f::Nuttall, sizes},
      {"Blackman_Harris", Sgl::f::Blackman_Harris, sizes},
      {"Blackman_Nuttall", Sgl::f::Blackman_Nuttall, sizes},
      {"Flat_top", Sgl::f::Flat_top, sizes},
  };
  std::vector<std::string> specs;
  for (const WindowCase& c : cases)
    for (int size : c.sizes) specs.push_back(std::string(c.name) + ":" + std::to_string(size));
  std::vector<double> all = sgltest::RunOracle("windows.py", {}, specs);
  size_t offset = 0;
  for (const WindowCase& c : cases) {
    for (int size : c.sizes) {
      SCOPED_TRACE(::testing::Message() << c.name << " size " << size);
      // Stops before the slice below would read past the end of an answer that is too short.
      ASSERT_LE(offset + size, all.size());
      std::vector<double> ref(all.begin() + offset, all.begin() + offset + size);
      offset += size;
      // The expected normalised window is the plain reference divided by its own sum, so the
      // oracle needs no second call.
      double sum = 0;
      for (double v : ref) sum += v;
      std::vector<Float> plain = MakeWindow(c.fn, size, false);
      std::vector<Float> unit = MakeWindow(c.fn, size, true);
      EXPECT_TRUE(sgltest::ArraysNear(ref, plain, 3e-6));
      // Windows of two points are zero at both ends for most kinds: nothing to normalise.
      if (std::fabs(sum) > 0.1) {
        // The permitted error shrinks with the division by the sum, and 1e-7 is added for float
        // rounding. For the rectangular window of 64 points the first part is only about 5e-8.
        std::vector<double> normalised;
        for (double v : ref) normalised.push_back(v / sum);
        EXPECT_TRUE(sgltest::ArraysNear(normalised, unit, 3e-6 / sum + 1e-7)) << "normalised";
      }
    }
  }
  // All values must be used up; a remainder would mean that specs and results went out of step.
  EXPECT_EQ(offset, all.size());
}

TEST_F(Windows, GaussMatchesScipyAndRefusesWideSigma) {
  // 0.5 is the largest sigma accepted, so the limit itself is tested here and 0.6 is refused
  // below.
  const Float sigmas[] = {0.5f, 0.3f, 0.125f};
  const int sizes[] = {5, 16, 41};
  std::vector<std::string> specs;
  for (Float sigma : sigmas)
    for (int size : sizes)
      specs.push_back("Gauss:" + std::to_string(size) + ":" + std::to_string(sigma));
  std::vector<double> all = sgltest::RunOracle("windows.py", {}, specs);
  size_t offset = 0;
  for (Float sigma : sigmas) {
    for (int size : sizes) {
      SCOPED_TRACE(::testing::Message() << "sigma " << sigma << " size " << size);
      ASSERT_LE(offset + size, all.size());
      std::vector<double> ref(all.begin() + offset, all.begin() + offset + size);
      offset += size;
      std::vector<Float> w(size);
      Sgl::f::Gauss(size, w.data(), sigma, false);
      EXPECT_TRUE(sgltest::ArraysNear(ref, w, 2e-6));
    }
  }
  sgltest::LogCapture log;
  // The sevens must survive the refused call: Gauss reports one error and leaves the buffer alone,
  // even when asked to normalise.
  std::vector<Float> w(5, 7.0f);
  Sgl::f::Gauss(5, w.data(), 0.6f, true);
  EXPECT_EQ(w, std::vector<Float>(5, 7.0f));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.HasError("Sgl::f::Gauss", "Sigma must be less or equal 0.5"));
}

// These values need no oracle. The plain Hann window of 5 sums to 2, so normalising halves it.
// Triangular follows 1 - |2k - (N-1)| / N, which covers the odd size left out above: for N = 5 and
// k = 1 it gives 1 - 2/5 = 0.6.
TEST_F(Windows, HandValues) {
  const struct {
    const char* what;
    WindowFn fn;
    int size;
    bool normalize;
    std::vector<Float> expected;
  } cases[] = {
      {"Hann 5", Sgl::f::Hann, 5, false, {0, 0.5f, 1, 0.5f, 0}},
      {"Hann 5 normalised", Sgl::f::Hann, 5, true, {0, 0.25f, 0.5f, 0.25f, 0}},
      {"Bartlett 5", Sgl::f::Bartlett, 5, false, {0, 0.5f, 1, 0.5f, 0}},
      {"Triangular 4", Sgl::f::Triangular, 4, false, {0.25f, 0.75f, 0.75f, 0.25f}},
      {"Triangular 5", Sgl::f::Triangular, 5, false, {0.2f, 0.6f, 1, 0.6f, 0.2f}},
      {"Rectangular 4 normalised", Sgl::f::Rectangular, 4, true, {0.25f, 0.25f, 0.25f, 0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Float> w = MakeWindow(c.fn, c.size, c.normalize);
    EXPECT_TRUE(sgltest::ArraysNear(c.expected, w, 1e-6));
  }
  std::vector<Float> g(5);
  Sgl::f::Gauss(5, g.data(), 0.5f, false);
  // With 5 points the half width is 2, and sigma 0.5 scales it to 1. Points at distance 1 and 2
  // from the centre are then exp(-1/2) and exp(-4/2).
  const double expected[] = {std::exp(-2.0), std::exp(-0.5), 1, std::exp(-0.5), std::exp(-2.0)};
  EXPECT_TRUE(sgltest::ArraysNear(expected, g, 1e-6));
}

// The scalar form is held to numpy within a tolerance, and the vector, complex and in-place forms
// must then equal the scalar one exactly. Several arguments lie close to zero, where sin(x)/x
// cannot simply be divided out.
TEST_F(Sinc, MatchesNumpyInEveryForm) {
  const std::vector<double> args = {0,    1e-7, -1e-7, 9e-7, 1.1e-6, 1e-3, 0.25, 0.5,
                                    -0.5, 1,    -1,    2.5,  3.75,   -7.1, 10.3};
  std::vector<double> ref = sgltest::RunOracle("numeric.py", {args}, {"sinc"});
  ASSERT_EQ(ref.size(), args.size());
  Float_vector fargs(args.begin(), args.end());
  Float_vector out_vec;
  // Starts at 3 elements, and out_vec at none, so both calls have to resize their output to the
  // number of arguments.
  Sgl::Complex_vector out_cplx(3);
  Float_vector in_place = fargs;
  Sgl::f::sinc(fargs, out_vec);
  Sgl::f::sinc(fargs, out_cplx);
  Sgl::f::sinc(static_cast<int>(in_place.size()), in_place.data());
  ASSERT_EQ(out_vec.size(), args.size());
  ASSERT_EQ(out_cplx.size(), args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "x=" << args[i]);
    // The float reference evaluates numpy's sinc at the float-rounded argument.
    EXPECT_NEAR(Sgl::f::sinc(fargs[i]), ref[i], 4e-7);
    EXPECT_EQ(out_vec[i], Sgl::f::sinc(fargs[i]));
    EXPECT_EQ(in_place[i], Sgl::f::sinc(fargs[i]));
    EXPECT_EQ(out_cplx[i].re, Sgl::f::sinc(fargs[i]));
    EXPECT_EQ(out_cplx[i].im, 0);
    // The precise form takes the unrounded argument, so it can be held to a far tighter limit than
    // the float form.
    EXPECT_NEAR(static_cast<double>(Sgl::f::sinc_prec(args[i])), ref[i], 1e-15);
  }
  EXPECT_EQ(Sgl::f::sinc(0.0f), 1.0f);
  EXPECT_EQ(Sgl::f::sinc(1e-7f), 1.0f);
  // sin(pi/2) / (pi/2) is 2/pi.
  EXPECT_FLOAT_EQ(Sgl::f::sinc(0.5f), 2 / Sgl::M_PIx1);
  EXPECT_EQ(Sgl::f::sinc_prec(0.0L), 1.0L);
}

// Magnitude of the filter's response at f cycles per sample, summed directly from the taps. At f =
// 0 it is the absolute sum of the taps, and 0.5 is the highest frequency of interest.
double Response(const Float_vector& h, double f) {
  double re = 0, im = 0;
  for (size_t n = 0; n < h.size(); ++n) {
    re += h[n] * std::cos(2 * M_PI * f * n);
    im -= h[n] * std::sin(2 * M_PI * f * n);
  }
  return std::hypot(re, im);
}

// The cases cover odd and even lengths down to 2 and 3 taps, because the two parities place the
// centre of symmetry on a tap or between two.
TEST_F(LowpassDesign, MatchesLeastSquaresReference) {
  const struct {
    int N;
    Float fp, fs, Ws;
  } cases[] = {{31, 0.1f, 0.15f, 10}, {32, 0.1f, 0.15f, 10}, {11, 0.2f, 0.3f, 1},
               {12, 0.2f, 0.3f, 1},   {21, 0.05f, 0.1f, 3},  {2, 0.1f, 0.3f, 2},
               {3, 0.1f, 0.3f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "N=" << c.N << " fp=" << c.fp << " fs=" << c.fs << " Ws=" << c.Ws);
    std::vector<double> ref = sgltest::RunOracle(
        "lpf_ls.py", {},
        {std::to_string(c.N), std::to_string(c.fp), std::to_string(c.fs), std::to_string(c.Ws)});
    ASSERT_EQ(ref.size(), static_cast<size_t>(c.N));
    // Old contents and length must not matter: h is resized to N and overwritten.
    Float_vector h{1, 2, 3};
    Sgl::f::LPF_LS(c.N, c.fp, c.fs, h, c.Ws);
    ASSERT_EQ(h.size(), static_cast<size_t>(c.N));
    EXPECT_TRUE(sgltest::ArraysNear(ref, h, 2e-6));
    // The mirrored taps must be equal to the bit, not merely close.
    for (int n = 0; n < c.N; ++n) EXPECT_EQ(h[n], h[c.N - 1 - n]) << "symmetry at " << n;
  }
}

TEST_F(LowpassDesign, ResponseAndEdgeCases) {
  Float_vector h;
  Sgl::f::LPF_LS(31, 0.1f, 0.15f, h, 10);
  EXPECT_NEAR(Response(h, 0.05), 0.985, 0.01);
  // Sweeps the stopband from its edge fs to half the sampling rate.
  for (double f = 0.15; f <= 0.5; f += 0.005) EXPECT_LT(Response(h, f), 0.02) << "f=" << f;
  Sgl::f::LPF_LS(32, 0.1f, 0.15f, h, 10);
  // With 32 taps the centre lies between taps 15 and 16, which mirror each other.
  EXPECT_EQ(h[15], h[16]);

  // One tap: fp / (fp + Ws^2 (0.5 - fs)).
  Sgl::f::LPF_LS(1, 0.2f, 0.3f, h, 2);
  // Here the formula gives 0.2 / (0.2 + 4 * 0.2) = 0.2.
  ASSERT_EQ(h.size(), 1u);
  EXPECT_NEAR(h[0], 0.2 / (0.2 + 4 * 0.2), 1e-6);

  sgltest::LogCapture log;
  Float_vector untouched{5, 6};
  // Both lengths are below one tap; each call logs its own error, two in all, and leaves the
  // output vector as it was.
  for (int N : {0, -3}) Sgl::f::LPF_LS(N, 0.1f, 0.2f, untouched, 1);
  EXPECT_EQ(untouched, (Float_vector{5, 6}));
  EXPECT_EQ(log.ErrorCount(), 2u);
  EXPECT_TRUE(log.HasError("Sgl::f::LPF_LS", "at least 1"));
}

// The references follow from erfc: the QPSK rate is erfc(sqrt(snr / 2)) and the BPSK rate is
// erfc(sqrt(snr)) / 2.
TEST_F(ErrorRates, MatchErfc) {
  const std::vector<double> snr = {0, 0.5, 1, 2, 4, 10, 25};
  std::vector<double> half_arg, full_arg;
  for (double s : snr) {
    // The halving is done in Float and only then widened, so the reference starts from a float
    // argument as the tested function does.
    half_arg.push_back(std::sqrt(static_cast<double>(static_cast<Float>(s) / 2)));
    full_arg.push_back(std::sqrt(s));
  }
  std::vector<double> erfc_half = sgltest::RunOracle("numeric.py", {half_arg}, {"erfc"});
  std::vector<double> erfc_full = sgltest::RunOracle("numeric.py", {full_arg}, {"erfc"});
  ASSERT_EQ(erfc_half.size(), snr.size());
  ASSERT_EQ(erfc_full.size(), snr.size());
  for (size_t i = 0; i < snr.size(); ++i) {
    EXPECT_FLOAT_EQ(Sgl::f::SER4QPSK(static_cast<Float>(snr[i])), static_cast<Float>(erfc_half[i]));
    EXPECT_FLOAT_EQ(Sgl::f::BER4BPSK(static_cast<Float>(snr[i])),
                    static_cast<Float>(erfc_full[i] / 2));
  }
  // Without any signal erfc(0) = 1, which leaves 0.5 for BPSK and 1 for QPSK, both exact.
  EXPECT_EQ(Sgl::f::BER4BPSK(0), 0.5f);
  EXPECT_EQ(Sgl::f::SER4QPSK(0), 1.0f);
}

}  // namespace
