// Throughput of the FFT block and the Farrow interpolator against plain C++ loops that compute
// the same output bit for bit, in one process. Run by scripts/bench.sh (Release build), never by
// the test suite.
//
//   1. stream of complex samples -> FFT block of 1024 points -> sink (one transform per 1024
//      samples, the stream cut into sets by the source)
//   2. signal and delay sources -> Farrow, cubic Lagrange (4 x 4) -> sink
// with, as references, one Sgl::Fourier::FFT of 1024 points on its own and source -> sink.
//
// The FFT block target: its time per input sample within 1.5x of (one 1024-point FFT / 1024 +
// the source -> sink time per sample). Every figure is the best of several repetitions.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "target_note.h"

namespace {

using Samples = std::vector<Sgl::Float>;

// Plays a prepared buffer, `lines` values per cycle of its clock.
class FrameSource final : public Sgl::Source {
 public:
  FrameSource(Sgl::Clock_ptr clock, unsigned lines, const Samples& data) : data_(data) {
    SetName("FrameSource", false);
    Sgl::Source::SetNoOfOutputs(lines);
    for (unsigned k = 0; k < lines; ++k) DefineOutput("out" + std::to_string(k + 1), k);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = Emit;
  }

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    FrameSource* self = static_cast<FrameSource*>(source);
    const Sgl::Float* v = self->data_.data() + self->next_;
    for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, v[k]);
    self->next_ += self->NoOfOutputs;
    return true;
  }
  const Samples& data_;
  size_t next_ = 0;
};

// Writes every arriving sample, whatever its line, into a preallocated buffer.
class BufferSink final : public Sgl::Block {
 public:
  BufferSink(unsigned lines, Samples& out) : out_(out) {
    SetName("BufferSink", false);
    SetNoOfInputs(lines, false);
    for (unsigned k = 0; k < lines; ++k) DefineInput("in" + std::to_string(k + 1), k);
    ClockGroups.AddInputs2Group("all", 0, static_cast<int>(lines) - 1);
    Execute_ptr = Store;
  }
  size_t count() const { return next_; }

 private:
  static void Store(INPUT_EXECUTE_ARGS) {
    BufferSink* self = static_cast<BufferSink*>(block);
    self->out_[self->next_++] = value;
  }
  Samples& out_;
  size_t next_ = 0;
};

Samples Noise(size_t count, uint32_t seed) {
  Samples values(count);
  uint32_t state = seed * 2654435761u + 12345u;
  for (auto& v : values) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<Sgl::Float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
  }
  return values;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Line(const char* stem, unsigned k, const char* suffix = "") {
  return stem + std::to_string(k) + suffix;
}

struct Timing {
  double diagram = 1e30;
  double loop = 1e30;
  bool identical = true;
};

// ---------------------------------------------------------------------------------------------

// source -> sink, one line: what the scheduler, a source and a sink cost per sample.
double Baseline(const Samples& x, int repetitions) {
  Samples out(x.size());
  double best = 1e30;
  for (int rep = 0; rep < repetitions; ++rep) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      FrameSource source(master, 1, x);
      BufferSink sink(1, out);
      source.Output("out1") >> sink.Input("in1");
      best = std::min(best, Seconds([&] { Sgl::Clock::Execute(master, x.size()); }));
    }
    Sgl::Clock::FreeClocks();
  }
  return best / static_cast<double>(x.size());
}

// One in-place 1024-point FFT, per call.
double FourierAlone(const Samples& x, int repetitions) {
  const unsigned K = 1024;
  Sgl::Fourier engine(K);
  Sgl::Complex_vector buffer(K);
  const size_t transforms = x.size() / (2 * K);
  double best = 1e30;
  volatile Sgl::Float sink = 0;
  for (int rep = 0; rep < repetitions; ++rep) {
    best = std::min(best, Seconds([&] {
                      for (size_t t = 0; t < transforms; ++t) {
                        std::memcpy(static_cast<void*>(buffer.data()), x.data() + t * 2 * K,
                                    K * sizeof(Sgl::Complex));
                        engine.FFT(K, buffer);
                        sink = sink + buffer[1].re;
                      }
                    }));
  }
  return best / static_cast<double>(transforms);
}

// Complex stream (re, im interleaved) -> FFT block -> sink; per input sample.
Timing FftBlock(const Samples& x, int repetitions) {
  const unsigned K = 1024;
  const size_t transforms = x.size() / (2 * K);
  Samples diagram_out(transforms * 2 * K), loop_out(transforms * 2 * K);
  Timing t;
  for (int rep = 0; rep < repetitions; ++rep) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      FrameSource source(master, 2 * K, x);
      Sgl::u::FFT fft(K, true);
      BufferSink sink(2 * K, diagram_out);
      for (unsigned k = 1; k <= K; ++k) {
        source.Output(Line("out", 2 * k - 1)) >> fft.Input(Line("in", k, ".re"));
        source.Output(Line("out", 2 * k)) >> fft.Input(Line("in", k, ".im"));
        fft.Output(Line("out", k, ".re")) >> sink.Input(Line("in", 2 * k - 1));
        fft.Output(Line("out", k, ".im")) >> sink.Input(Line("in", 2 * k));
      }
      t.diagram = std::min(t.diagram, Seconds([&] { Sgl::Clock::Execute(master, transforms); }));
      t.identical = t.identical && sink.count() == diagram_out.size();
    }
    Sgl::Clock::FreeClocks();
    t.loop =
        std::min(t.loop, Seconds([&] {
                   Sgl::Fourier engine(K);
                   Sgl::Complex_vector in(K), out(K);
                   for (size_t n = 0; n < transforms; ++n) {
                     std::memcpy(static_cast<void*>(in.data()), x.data() + n * 2 * K,
                                 K * sizeof(Sgl::Complex));
                     engine.DFT(K, in, out);
                     std::memcpy(loop_out.data() + n * 2 * K, out.data(), K * sizeof(Sgl::Complex));
                   }
                 }));
  }
  t.identical = t.identical && diagram_out == loop_out;
  t.diagram /= static_cast<double>(transforms * K);
  t.loop /= static_cast<double>(transforms * K);
  return t;
}

// Cubic Lagrange Farrow matrix: row k weighs x(n - k), highest power of eps first.
std::vector<Sgl::Float_vector> CubicLagrange() {
  return {{-1.0f / 6, 0.0f, 2.0f / 3, 0.0f},
          {0.5f, 0.5f, -1.0f, 0.0f},
          {-0.5f, -1.0f, 0.5f, 1.0f},
          {1.0f / 6, 0.5f, -1.0f / 6, 0.0f}};
}

// signal and eps sources -> Farrow -> sink, against the same arithmetic in a loop: the newest
// sample first, each column summed from x(n) on, Horner over the columns.
Timing FarrowBlock(const Samples& x, const Samples& eps, int repetitions) {
  const std::vector<Sgl::Float_vector> rows = CubicLagrange();
  const size_t N = rows.size(), P = rows[0].size();
  Samples diagram_out(x.size()), loop_out(x.size());
  Timing t;
  for (int rep = 0; rep < repetitions; ++rep) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      FrameSource signal(master, 1, x);
      FrameSource delays(master, 1, eps);
      Sgl::u::Farrow farrow(false, rows, master, master);
      BufferSink sink(1, diagram_out);
      signal.Output("out1") >> farrow.Input("in");
      delays.Output("out1") >> farrow.Input("eps");
      farrow.Output("out") >> sink.Input("in1");
      t.diagram = std::min(t.diagram, Seconds([&] { Sgl::Clock::Execute(master, x.size()); }));
      t.identical = t.identical && sink.count() == x.size();
    }
    Sgl::Clock::FreeClocks();
    t.loop = std::min(t.loop, Seconds([&] {
                        std::vector<Samples> cols(P, Samples(N));
                        for (size_t p = 0; p < P; ++p)
                          for (size_t k = 0; k < N; ++k) cols[p][k] = rows[k][p];
                        Samples S(N, 0.0f);
                        for (size_t n = 0; n < x.size(); ++n) {
                          std::copy_backward(S.begin(), S.end() - 1, S.end());
                          S[0] = x[n];
                          Sgl::Float y = 0.0f;
                          for (size_t p = 0; p < P; ++p) {
                            y = eps[n] * y;
                            const Sgl::Float* h = cols[p].data();
                            Sgl::Float s = S[0] * h[0];
                            for (size_t k = 1; k < N; ++k) s = S[k] * h[k] + s;
                            y += s;
                          }
                          loop_out[n] = y;
                        }
                      }));
  }
  t.identical = t.identical && diagram_out == loop_out;
  t.diagram /= static_cast<double>(x.size());
  t.loop /= static_cast<double>(x.size());
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const size_t inputs = argc > 1 ? std::stoul(argv[1]) : 2000000;
  const int repetitions = argc > 2 ? std::stoi(argv[2]) : 5;
  const size_t fft_inputs = std::max<size_t>(inputs / 1024, 1) * 1024;
  const Samples stream = Noise(2 * fft_inputs, 1);
  const Samples x = Noise(inputs, 2);
  Samples eps = Noise(inputs, 3);
  for (auto& e : eps) e = 0.5f * (e + 1.0f);

  const double base = Baseline(x, repetitions);
  const Timing fft = FftBlock(stream, repetitions);
  const Timing farrow = FarrowBlock(x, eps, repetitions);
  const double fourier = FourierAlone(stream, repetitions);
  const double fft_target = 1.5 * (fourier / 1024 + base);

  std::printf("%zu input samples per run (FFT: %zu complex samples), best of %d runs\n", inputs,
              fft_inputs, repetitions);
  std::printf("%-34s %14s %12s %7s %9s  %s\n", "diagram", "diagram ns/smp", "loop ns/smp", "ratio",
              "identical", "target");
  std::printf("%-34s %14.2f %12s %7s %9s  %s\n", "source -> sink (baseline)", base * 1e9, "-", "-",
              "-", "-");
  std::printf("%-34s %14.2f %12s %7s %9s  %s\n", "Sgl::Fourier::FFT 1024 / 1024",
              fourier / 1024 * 1e9, "-", "-", "-", "-");
  std::printf("%-34s %14.2f %12.2f %7.2f %9s  < %.2f ns/smp%s\n", "FFT block 1024, complex stream",
              fft.diagram * 1e9, fft.loop * 1e9, fft.diagram / fft.loop,
              fft.identical ? "yes" : "NO", fft_target * 1e9,
              TargetNote(fft.diagram, fft_target).c_str());
  std::printf("%-34s %14.2f %12.2f %7.2f %9s  %s\n", "Farrow, cubic Lagrange 4 x 4",
              farrow.diagram * 1e9, farrow.loop * 1e9, farrow.diagram / farrow.loop,
              farrow.identical ? "yes" : "NO", "-");
  return fft.identical && farrow.identical ? 0 : 1;
}
