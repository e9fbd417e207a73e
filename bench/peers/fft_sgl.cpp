// 1024-point complex forward FFT: the project's Sgl::Fourier::FFT (in place, radix 2, libsgl.a
// of the Release build) against FFTW3 single precision (fftwf, FFTW_MEASURE, out of place) on the
// same data. The project's transform works in place, so each of its runs first copies the input
// into the work vector; that copy is timed alone too and taken off ("net"). Accuracy: both outputs
// against each other and against FFTW double precision (FFTW_ESTIMATE) on the same input.
// Also times an FFTW plan with FFTW_NO_SIMD (scalar codelets) as a same-ISA reference: the project
// is built for plain x86-64, while FFTW picks AVX codelets at run time.
// Build: g++ -std=c++17 -O3 -ffp-contract=off -mno-fma -I<project>/src/include fft_bench.cpp
//        <build>/src/libsgl.a -lfftw3f -lfftw3 -lpthread
// Usage: fft_sgl [transforms per batch=20000] [batches=7]
#include <fftw3.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "Sgl_Fourier.h"
static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
static std::vector<float> noise(size_t n, uint32_t seed) {
  std::vector<float> v(n);
  uint32_t s = seed * 2654435761u + 12345u;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = (float)((s >> 8) * (1.0 / 8388608.0) - 1.0);
  }
  return v;
}
static void stats(const char* name, std::vector<double> t, int iters) {
  std::sort(t.begin(), t.end());
  std::printf("RESULT fft %-28s median_us %8.3f best_us %8.3f\n", name,
              t[t.size() / 2] / iters * 1e6, t[0] / iters * 1e6);
}
int main(int argc, char** argv) {
  const unsigned long n = 1024;
  const int iters = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int batches = argc > 2 ? std::atoi(argv[2]) : 7;
  const auto re = noise(n, 4), im = noise(n, 5);
  fftwf_complex* in = fftwf_alloc_complex(n);
  fftwf_complex* out = fftwf_alloc_complex(n);
  fftwf_plan p = fftwf_plan_dft_1d((int)n, in, out, FFTW_FORWARD,
                                   FFTW_MEASURE);  // MEASURE clobbers in/out: fill afterwards
  fftwf_complex* out2 = fftwf_alloc_complex(n);    // same, SIMD codelets off (FFTW_NO_SIMD)
  fftwf_plan p2 = fftwf_plan_dft_1d((int)n, in, out2, FFTW_FORWARD, FFTW_MEASURE | FFTW_NO_SIMD);
  for (unsigned long i = 0; i < n; i++) {
    in[i][0] = re[i];
    in[i][1] = im[i];
  }
  Sgl::Complex_vector input(n), work(n);
  for (unsigned long i = 0; i < n; i++) input[i] = Sgl::Complex(re[i], im[i]);
  Sgl::Fourier fourier(n);
  work = input;
  fourier.FFT(n, work);  // warm-up; also the output checked below
  fftwf_execute(p);
  std::vector<double> tw, tp, tc, ts;
  volatile float sink = 0;
  for (int b = 0; b < batches; b++) {
    double t0 = now();
    for (int k = 0; k < iters; k++) {
      fftwf_execute(p);
      sink = sink + out[3][0];
    }
    tw.push_back(now() - t0);
    t0 = now();
    for (int k = 0; k < iters; k++) {
      std::copy(input.begin(), input.end(), work.begin());
      fourier.FFT(n, work);
      sink = sink + work[3].re;
    }
    tp.push_back(now() - t0);
    t0 = now();
    for (int k = 0; k < iters; k++) {
      std::copy(input.begin(), input.end(), work.begin());
      asm volatile("" ::: "memory");
      sink = sink + work[3].re;
    }
    tc.push_back(now() - t0);
    t0 = now();
    for (int k = 0; k < iters; k++) {
      fftwf_execute(p2);
      sink = sink + out2[3][0];
    }
    ts.push_back(now() - t0);
  }
  std::vector<double> tn(batches);
  for (int b = 0; b < batches; b++) tn[b] = tp[b] - tc[b];
  stats("fftwf_measure", tw, iters);
  stats("fftwf_measure_no_simd", ts, iters);
  stats("sgl_fourier_copy+fft", tp, iters);
  stats("copy_only", tc, iters);
  stats("sgl_fourier_net", tn, iters);
  std::sort(tw.begin(), tw.end());
  std::sort(tn.begin(), tn.end());
  std::printf("RESULT fft ratio_sgl_net/fftwf median %.2f best %.2f\n",
              tn[batches / 2] / tw[batches / 2], tn[0] / tw[0]);
  // accuracy
  work = input;
  fourier.FFT(n, work);
  fftwf_execute(p);
  fftw_complex* din = fftw_alloc_complex(n);
  fftw_complex* dout = fftw_alloc_complex(n);
  fftw_plan pd = fftw_plan_dft_1d((int)n, din, dout, FFTW_FORWARD, FFTW_ESTIMATE);
  for (unsigned long i = 0; i < n; i++) {
    din[i][0] = re[i];
    din[i][1] = im[i];
  }
  fftw_execute(pd);
  double maxref = 0, maxout = 0, d_pw = 0, d_pr = 0, d_wr = 0, s_pr = 0, s_wr = 0, s_ref = 0;
  for (unsigned long i = 0; i < n; i++) {
    const double rr = dout[i][0], ri = dout[i][1];
    maxref = std::max(maxref, std::hypot(rr, ri));
    maxout = std::max(maxout, (double)std::hypot(out[i][0], out[i][1]));
    const double pw = std::hypot((double)work[i].re - out[i][0], (double)work[i].im - out[i][1]);
    const double pr = std::hypot((double)work[i].re - rr, (double)work[i].im - ri);
    const double wr = std::hypot((double)out[i][0] - rr, (double)out[i][1] - ri);
    d_pw = std::max(d_pw, pw);
    d_pr = std::max(d_pr, pr);
    d_wr = std::max(d_wr, wr);
    s_pr += pr * pr;
    s_wr += wr * wr;
    s_ref += rr * rr + ri * ri;
  }
  std::printf(
      "RESULT fft accuracy max|sgl-fftwf|/max|fftwf| %.3e ; vs double: max|sgl-ref|/max|ref| %.3e, "
      "max|fftwf-ref|/max|ref| %.3e ; rms rel sgl %.3e fftwf %.3e\n",
      d_pw / maxout, d_pr / maxref, d_wr / maxref, std::sqrt(s_pr / s_ref),
      std::sqrt(s_wr / s_ref));
  std::printf("fft sink %g\n", (double)sink);
  fftwf_destroy_plan(p);
  fftwf_destroy_plan(p2);
  fftw_destroy_plan(pd);
  return 0;
}
