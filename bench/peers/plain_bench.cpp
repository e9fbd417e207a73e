// Plain C++ loops on the project's bench workloads (input and taps from the bench's Noise()
// recipe), built with the project's Release flags (-O3 -ffp-contract=off -mno-fma, SSE2):
//   fir64_transposed   transposed FIR in the library's order of operations, per sample (the bench's
//   FirLoop) fir64_direct_ring  direct form, doubled circular history, one accumulator per output
//   src32_48_memmove   polyphase 3/2, 48 taps (16 per phase), history shifted by memmove (SrcLoop)
//   src32_48_ring      same sums, doubled circular history instead of memmove
//   chain10_virtual    10 gain blocks linked by virtual push calls, then a sink
//   chain10_fused      the 10 gains in one loop (no blocks)
// Usage: plain_bench [samples=2000000] [reps=5]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
using F = float;
using V = std::vector<F>;
static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
static V noise(size_t n, uint32_t seed) {
  V v(n);
  uint32_t s = seed * 2654435761u + 12345u;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = (F)((s >> 8) * (1.0 / 8388608.0) - 1.0);
  }
  return v;
}
template <class Fn>
void bench(const char* name, int reps, size_t n, Fn f) {
  std::vector<double> t;
  for (int r = 0; r < reps; r++) {
    double t0 = now();
    f();
    t.push_back(now() - t0);
  }
  std::sort(t.begin(), t.end());
  std::printf("RESULT plain %-20s median_msps %8.2f best_msps %8.2f\n", name,
              n / t[t.size() / 2] / 1e6, n / t[0] / 1e6);
}
__attribute__((noinline)) void FirLoop(const V& h, const V& x, V& y) {
  const size_t n = h.size();
  V s(n - 1, 0.f);
  for (size_t k = 0; k < x.size(); ++k) {
    const F v = x[k];
    y[k] = s[0] + h[0] * v;
    for (size_t i = 0; i + 2 < n; ++i) s[i] = h[i + 1] * v + s[i + 1];
    s[n - 2] = h[n - 1] * v;
  }
}
__attribute__((noinline)) void FirRing(const V& h, const V& x, V& y) {
  constexpr int T = 64;
  F buf[2 * T] = {0};
  unsigned pos = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    pos = (pos == 0 ? T - 1 : pos - 1);
    buf[pos] = x[k];
    buf[pos + T] = x[k];
    const F* w = buf + pos;
    F a = 0;
    for (int i = 0; i < T; i++) a += h[i] * w[i];
    y[k] = a;
  }
}
__attribute__((noinline)) size_t SrcLoop(const V& h, unsigned L, unsigned M, const V& x, V& y) {
  const size_t K = h.size() / L;
  V S(K, 0.f);
  size_t m = 0;
  unsigned ph = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    std::memmove(S.data() + 1, S.data(), (K - 1) * sizeof(F));
    S[0] = x[k];
    for (; ph < L; ph += M) {
      F acc = S[0] * h[ph];
      for (size_t i = 1; i < K; ++i) acc = S[i] * h[ph + i * L] + acc;
      y[m++] = acc;
    }
    ph -= L;
  }
  return m;
}
__attribute__((noinline)) size_t SrcRing(const V& h, unsigned L, unsigned M, const V& x, V& y) {
  constexpr int K = 16;
  F hp[3][K];
  for (unsigned p = 0; p < L; p++)
    for (int i = 0; i < K; i++) hp[p][i] = h[p + i * L];
  F buf[2 * K] = {0};
  unsigned pos = 0;
  size_t m = 0;
  unsigned ph = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    pos = (pos == 0 ? K - 1 : pos - 1);
    buf[pos] = x[k];
    buf[pos + K] = x[k];
    const F* w = buf + pos;
    for (; ph < L; ph += M) {
      F acc = w[0] * hp[ph][0];
      for (int i = 1; i < K; ++i) acc = w[i] * hp[ph][i] + acc;
      y[m++] = acc;
    }
    ph -= L;
  }
  return m;
}
struct Blk {
  virtual void in(F v) = 0;
  virtual ~Blk() {}
};
struct Gain final : Blk {
  F g;
  Blk* next;
  Gain(F g, Blk* n) : g(g), next(n) {}
  void in(F v) override { next->in(g * v); }
};
struct Sink final : Blk {
  F* out;
  size_t i = 0;
  explicit Sink(F* o) : out(o) {}
  void in(F v) override { out[i++] = v; }
};
__attribute__((noinline)) Blk* MakeChain(const V& gains, Sink* s, std::vector<Blk*>& own) {
  Blk* next = s;
  for (size_t k = gains.size(); k-- > 0;) {
    next = new Gain(gains[k], next);
    own.push_back(next);
  }
  return next;
}
int main(int argc, char** argv) {
  size_t N = argc > 1 ? std::strtoul(argv[1], 0, 10) : 2000000;
  int reps = argc > 2 ? std::atoi(argv[2]) : 5;
  const V x = noise(N, 1), h64 = noise(64, 2), h48 = noise(48, 3);
  V y(2 * N + 16), y2(2 * N + 16);
  V gains(10);
  for (size_t k = 0; k < 10; k++) gains[k] = 1.0f + 0.001f * (F)k;
  bench("fir64_transposed", reps, N, [&] { FirLoop(h64, x, y); });
  bench("fir64_direct_ring", reps, N, [&] { FirRing(h64, x, y2); });
  bench("src32_48_memmove", reps, N, [&] { SrcLoop(h48, 3, 2, x, y); });
  bench("src32_48_ring", reps, N, [&] { SrcRing(h48, 3, 2, x, y2); });
  const bool src_same = std::memcmp(y.data(), y2.data(), (N * 3 / 2) * sizeof(F)) == 0;
  bench("chain10_virtual", reps, N, [&] {
    Sink s(y.data());
    std::vector<Blk*> own;
    Blk* first = MakeChain(gains, &s, own);
    for (size_t k = 0; k < N; k++) first->in(x[k]);
    for (auto* b : own) delete b;
  });
  bench("chain10_fused", reps, N, [&] {
    for (size_t k = 0; k < N; k++) {
      F v = x[k];
      for (F g : gains) v = g * v;
      y2[k] = v;
    }
  });
  std::printf("plain: src ring == memmove bits: %s; chain virtual == fused bits: %s\n",
              src_same ? "yes" : "no",
              std::memcmp(y.data(), y2.data(), N * sizeof(F)) == 0 ? "yes" : "no");
}
