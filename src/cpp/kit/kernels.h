// Arithmetic kernels shared by the filter and rate-changing blocks.
//
// Every kernel fixes the order of its float operations: the outputs are compared bit for bit, so
// a kernel may be vectorised but never reassociated (the build keeps -ffp-contract=off and
// -mno-fma). The transposed-form updates read only entries written later in the same pass, so
// each loop is a plain pass over contiguous, non-aliased arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Sgl_types.h"

namespace Sgl {
namespace kit {

static_assert(sizeof(Complex) == 2 * sizeof(Float), "Complex must be two packed floats");

// ---------------------------------------------------------------------------------------------
// Transposed-form state updates (FIR)

// s[i] = h[i+1]*x + s[i+1] for i = 0 .. count-1 (each entry reads the old value of the next).
inline void TransposedUpdate(Float* __restrict s, const Float* __restrict h, Float x,
                             int64_t count) {
  for (int64_t i = 0; i < count; ++i) s[i] = h[i + 1] * x + s[i + 1];
}

// Interleaved re/im sums, one real factor per part: s[2i] = h_re[(i+1)*h_step]*x_re + s[2i+2],
// s[2i+1] = h_im[(i+1)*h_step]*x_im + s[2i+3] (h_step 2 walks interleaved complex taps).
inline void TransposedUpdatePairs(Float* __restrict s, const Float* __restrict h_re,
                                  const Float* __restrict h_im, int64_t h_step, Float x_re,
                                  Float x_im, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    s[2 * i] = h_re[(i + 1) * h_step] * x_re + s[2 * i + 2];
    s[2 * i + 1] = h_im[(i + 1) * h_step] * x_im + s[2 * i + 3];
  }
}

// s[2i] = re(u*h[i+1]) + s[2i+2], s[2i+1] = im(u*h[i+1]) + s[2i+3], the product formed as the
// Complex operator forms it; `h` holds the taps as interleaved floats. The two parts are written
// in separate passes on purpose: in one loop the vectoriser pairs the real part (a difference)
// and the imaginary part (a sum) into alternating add/sub lanes, which the x86 back end fuses
// with the products into vfmaddsub even under -ffp-contract=off (-march=x86-64-v3).
inline void ComplexTransposedUpdate(Float* __restrict s, const Float* __restrict h, Complex u,
                                    int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    s[2 * i] = (u.re * h[2 * i + 2] - u.im * h[2 * i + 3]) + s[2 * i + 2];
  for (int64_t i = 0; i < count; ++i)
    s[2 * i + 1] = (u.im * h[2 * i + 2] + u.re * h[2 * i + 3]) + s[2 * i + 3];
}

// ---------------------------------------------------------------------------------------------
// Transposed direct form II updates (IIR), coefficients normalised by a[0]

// s[i] = (x*b[i+1] - y*a[i+1]) + s[i+1] for i = 0 .. count-1.
inline void RecursiveUpdate(Float* __restrict s, const Float* __restrict a,
                            const Float* __restrict b, Float x, Float y, int64_t count) {
  for (int64_t i = 0; i < count; ++i) s[i] = (x * b[i + 1] - y * a[i + 1]) + s[i + 1];
}

// The same on interleaved re/im sums with real coefficients: both parts of u and y in one pass.
inline void RecursiveUpdatePairs(Float* __restrict s, const Float* __restrict a,
                                 const Float* __restrict b, Complex u, Complex y, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    s[2 * i] = (u.re * b[i + 1] - y.re * a[i + 1]) + s[2 * i + 2];
    s[2 * i + 1] = (u.im * b[i + 1] - y.im * a[i + 1]) + s[2 * i + 3];
  }
}

// s[i] = v*b[i+1] + (s[i+1] - a[i+1]*y) on complex sums, every product and difference formed as
// the Complex operators form them; `a` and `b` are interleaved floats. Real and imaginary parts
// in separate passes for the reason given at ComplexTransposedUpdate.
inline void ComplexRecursiveUpdate(Float* __restrict s, const Float* __restrict a,
                                   const Float* __restrict b, Complex v, Complex y, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const Float t_re = v.re * b[2 * i + 2] - v.im * b[2 * i + 3];
    const Float p_re = a[2 * i + 2] * y.re - a[2 * i + 3] * y.im;
    s[2 * i] = t_re + (s[2 * i + 2] - p_re);
  }
  for (int64_t i = 0; i < count; ++i) {
    const Float t_im = v.im * b[2 * i + 2] + v.re * b[2 * i + 3];
    const Float p_im = a[2 * i + 3] * y.re + a[2 * i + 2] * y.im;
    s[2 * i + 1] = t_im + (s[2 * i + 3] - p_im);
  }
}

// ---------------------------------------------------------------------------------------------
// Polyphase sums: y = sum S[i]*h[k + i*L], i = 0 .. K-1 (K >= 1), first S[0]*h[k], then each
// further product added in front of the running sum.

// Real samples, real taps.
inline Float PhaseSum(const Float* S, const Float* h, uint32_t k, uint32_t L, uint32_t K) {
  const Float* t = h + k;
  Float y = S[0] * t[0];
  uint32_t i = 1;
  // The odd products first, then four per round, still added one after the other.
  for (const uint32_t head = 1 + (K - 1) % 4; i < head; ++i)
    y = S[i] * t[static_cast<size_t>(i) * L] + y;
  for (; i < K; i += 4) {
    const size_t j = static_cast<size_t>(i) * L;
    y = S[i] * t[j] + y;
    y = S[i + 1] * t[j + L] + y;
    y = S[i + 2] * t[j + 2 * static_cast<size_t>(L)] + y;
    y = S[i + 3] * t[j + 3 * static_cast<size_t>(L)] + y;
  }
  return y;
}

// PhaseSum(S, t, 0, 1, K), the same additions in the same order, its products formed four
// lanes at a time (the odd ones first); reads nothing past S[K-1] and t[K-1].
inline Float PhaseSumContiguous(const Float* S, const Float* t, uint32_t K);

// Two real sums over the same samples, taps contiguous (ha[i], hb[i]): each sum is the one of
// PhaseSum(S, ha, 0, 1, K), in the same order; the two chains run side by side, which halves
// the loads of S and lets the additions of one sum wait while the other's proceed.
inline void PhaseSumPair(const Float* __restrict S, const Float* __restrict ha,
                         const Float* __restrict hb, uint32_t K, Float& ya, Float& yb) {
  Float a = S[0] * ha[0];
  Float b = S[0] * hb[0];
  uint32_t i = 1;
  for (; i + 2 <= K; i += 2) {
    const Float x0 = S[i];
    const Float x1 = S[i + 1];
    a = x0 * ha[i] + a;
    b = x0 * hb[i] + b;
    a = x1 * ha[i + 1] + a;
    b = x1 * hb[i + 1] + b;
  }
  if (i < K) {
    a = S[i] * ha[i] + a;
    b = S[i] * hb[i] + b;
  }
  ya = a;
  yb = b;
}

// PhaseSumPair on two float lanes, the lanes of a vector: lane 0 is the first sum, lane 1 the
// second, each formed with the same operations in the same order as PhaseSum's. `d` holds the
// samples twice over, d[2i] = d[2i+1] = S[i], and is readable up to d[2K+1]; `q` holds the taps
// interleaved, q[2i] = ha[i], q[2i+1] = hb[i], and is readable up to q[2K+1] (a zero pair at
// the end). One product of four lanes covers two taps of both sums.
#if defined(__GNUC__)
#define SGL_KIT_LANES 1
typedef Float FloatLanes4 __attribute__((vector_size(4 * sizeof(Float))));

inline FloatLanes4 LoadLanes4(const Float* p) {
  FloatLanes4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
#endif

inline void PhaseSumPairLanes(const Float* __restrict d, const Float* __restrict q, uint32_t K,
                              Float& ya, Float& yb) {
#if defined(SGL_KIT_LANES)
  FloatLanes4 acc = LoadLanes4(d) * LoadLanes4(q);  // lanes 0, 1: the products of tap 0
  size_t i = 1;
  for (; i + 2 <= K; i += 2) {
    const FloatLanes4 p = LoadLanes4(d + 2 * i) * LoadLanes4(q + 2 * i);
    acc = p + acc;
    acc = __builtin_shufflevector(p, p, 2, 3, 2, 3) + acc;
  }
  if (i < K) acc = LoadLanes4(d + 2 * i) * LoadLanes4(q + 2 * i) + acc;
  ya = acc[0];
  yb = acc[1];
#else
  Float a = d[0] * q[0];
  Float b = d[1] * q[1];
  for (size_t i = 1; i < K; ++i) {
    a = d[2 * i] * q[2 * i] + a;
    b = d[2 * i + 1] * q[2 * i + 1] + b;
  }
  ya = a;
  yb = b;
#endif
}

inline Float PhaseSumContiguous(const Float* S, const Float* t, uint32_t K) {
#if defined(SGL_KIT_LANES)
  Float y = S[0] * t[0];
  size_t i = 1;
  for (const size_t head = 1 + (K - 1) % 4; i < head; ++i) y = S[i] * t[i] + y;
  for (; i < K; i += 4) {
    const FloatLanes4 p = LoadLanes4(S + i) * LoadLanes4(t + i);
    y = p[0] + y;
    y = p[1] + y;
    y = p[2] + y;
    y = p[3] + y;
  }
  return y;
#else
  return PhaseSum(S, t, 0, 1, K);
#endif
}

// Complex samples, real taps: each product is the Complex product with (h, 0).
inline Complex PhaseSum(const Complex* S, const Float* h, uint32_t k, uint32_t L, uint32_t K) {
  Complex y = S[0] * Complex(h[k]);
  for (uint32_t i = 1; i < K; ++i) {
    const Complex p = S[i] * Complex(h[k + static_cast<size_t>(i) * L]);
    y = Complex(p.re + y.re, p.im + y.im);
  }
  return y;
}

// Real samples, complex taps: each product is (S[i]*h.re, S[i]*h.im).
inline Complex PhaseSum(const Float* S, const Complex* h, uint32_t k, uint32_t L, uint32_t K) {
  Complex y(S[0] * h[k].re, S[0] * h[k].im);
  for (uint32_t i = 1; i < K; ++i) {
    const Complex& c = h[k + static_cast<size_t>(i) * L];
    y = Complex(S[i] * c.re + y.re, S[i] * c.im + y.im);
  }
  return y;
}

// Complex samples, complex taps: each product is the Complex product.
inline Complex PhaseSum(const Complex* S, const Complex* h, uint32_t k, uint32_t L, uint32_t K) {
  Complex y = S[0] * h[k];
  for (uint32_t i = 1; i < K; ++i) {
    const Complex p = S[i] * h[k + static_cast<size_t>(i) * L];
    y = Complex(p.re + y.re, p.im + y.im);
  }
  return y;
}

// Eight real polyphase sums side by side, each in the order of PhaseSum: lane j of row i of T
// holds tap i of the j-th phase (T has K rows of 8), y[j] = S[0]*T[j], then S[i]*T[8i+j] + y[j].
// One eight-lane vector per row (a loop over the lanes is vectorised across the rows instead).
inline void PhaseSums8(const Float* __restrict S, const Float* __restrict T, uint32_t K,
                       Float* __restrict out) {
#if defined(__GNUC__)
  typedef Float Lanes __attribute__((vector_size(8 * sizeof(Float))));
  Lanes y, row;
  __builtin_memcpy(&row, T, sizeof row);
  y = S[0] * row;
  for (uint32_t i = 1; i < K; ++i) {
    __builtin_memcpy(&row, T + 8 * static_cast<size_t>(i), sizeof row);
    y = S[i] * row + y;
  }
  __builtin_memcpy(out, &y, sizeof y);
#else
  Float y[8];
  for (int j = 0; j < 8; ++j) y[j] = S[0] * T[j];
  for (uint32_t i = 1; i < K; ++i) {
    for (int j = 0; j < 8; ++j) y[j] = S[i] * T[8 * static_cast<size_t>(i) + j] + y[j];
  }
  for (int j = 0; j < 8; ++j) out[j] = y[j];
#endif
}

}  // namespace kit
}  // namespace Sgl
