// Throughput of block diagrams against plain C++ loops that compute the same output bit for
// bit, in one process. Run by scripts/bench.sh (Release build), never by the test suite.
//
//   1. source -> FIR (64 real taps) -> sink
//   2. source -> 10 amplifiers in a chain -> sink   (scheduler and per-block call overhead)
//   3. source -> sampling-rate conversion L=3, M=2, 48 taps -> sink
//   4. source -> IIR of order 4 -> sink
// and, as a baseline, source -> sink: what the scheduler, the source and the sink cost alone.
//
// Every figure is the best of several repetitions; throughput counts input samples.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sgl_lib.h"

namespace {

using Samples = std::vector<Sgl::Float>;

// Plays a prepared buffer, one sample per cycle of its clock.
class BufferSource final : public Sgl::Source {
 public:
  BufferSource(Sgl::Clock_ptr clock, const Samples& data) : data_(data) {
    SetName("BufferSource", false);
    Sgl::Source::SetNoOfOutputs(1);
    DefineOutput("out", 0u);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = Emit;
  }

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    BufferSource* self = static_cast<BufferSource*>(source);
    const Sgl::Float v = self->data_[self->next_++];
    EXECUTE_PTR(self->OutputBlocks[0], self->OutputBlocks_InputNo[0], v, self);
    return true;
  }
  const Samples& data_;
  size_t next_ = 0;
};

// Writes every arriving sample into a preallocated buffer.
class BufferSink final : public Sgl::Block {
 public:
  explicit BufferSink(Samples& out) : out_(out) {
    SetName("BufferSink", false);
    SetNoOfInputs(1, false);
    DefineInput("in", 0u);
    ClockGroups.AddInputs2Group("all", 0, 0);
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

// ---------------------------------------------------------------------------------------------
// Plain loops: the same float operations in the same order as the blocks.

void FirLoop(const Samples& h, const Samples& x, Samples& y) {
  const size_t n = h.size();
  Samples s(n - 1, 0.0f);
  for (size_t k = 0; k < x.size(); ++k) {
    const Sgl::Float v = x[k];
    y[k] = s[0] + h[0] * v;
    for (size_t i = 0; i + 2 < n; ++i) s[i] = h[i + 1] * v + s[i + 1];
    s[n - 2] = h[n - 1] * v;
  }
}

void AmplifierLoop(const Samples& gains, const Samples& x, Samples& y) {
  for (size_t k = 0; k < x.size(); ++k) {
    Sgl::Float v = x[k];
    for (Sgl::Float g : gains) v = g * v;
    y[k] = v;
  }
}

// Polyphase L/M conversion; h already has a multiple of L entries.
size_t SrcLoop(const Samples& h, unsigned L, unsigned M, const Samples& x, Samples& y) {
  const size_t K = h.size() / L;
  Samples S(K, 0.0f);
  size_t m = 0;
  unsigned phase = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    std::memmove(S.data() + 1, S.data(), (K - 1) * sizeof(Sgl::Float));
    S[0] = x[k];
    for (; phase < L; phase += M) {
      Sgl::Float acc = S[0] * h[phase];
      for (size_t i = 1; i < K; ++i) acc = S[i] * h[phase + i * L] + acc;
      y[m++] = acc;
    }
    phase -= L;
  }
  return m;
}

// Transposed direct form II with a[0] = 1 (so the block's normalisation changes nothing).
void IirLoop(const Samples& a, const Samples& b, const Samples& x, Samples& y) {
  const size_t P = a.size() - 1;
  Samples s(P, 0.0f);
  for (size_t k = 0; k < x.size(); ++k) {
    const Sgl::Float v = x[k];
    const Sgl::Float out = (s[0] + b[0] * v) * a[0];
    for (size_t i = 0; i + 1 < P; ++i) s[i] = (v * b[i + 1] - out * a[i + 1]) + s[i + 1];
    s[P - 1] = v * b[P] - out * a[P];
    y[k] = out;
  }
}

// ---------------------------------------------------------------------------------------------

struct Result {
  std::string name;
  size_t inputs;
  unsigned blocks;
  double diagram_seconds;
  double loop_seconds;
  bool identical;
  double target_ratio;         // diagram/loop time must stay below (0: none)
  double target_ns_per_block;  // ns per sample per block must stay below (0: none)
};

// Builds a diagram with `build` (which connects source to sink through its blocks and owns them
// until the run is over), runs it for all inputs, and times it against `loop`.
Result Measure(const std::string& name, unsigned blocks, const Samples& x, size_t outputs,
               const std::function<void(Sgl::Clock_ptr, BufferSource&, BufferSink&,
                                        const std::function<void()>&)>& build,
               const std::function<void(Samples&)>& loop, int repetitions) {
  Result r{name, x.size(), blocks, 1e30, 1e30, true, 0, 0};
  Samples diagram_out(outputs + 16), loop_out(outputs + 16);
  for (int rep = 0; rep < repetitions; ++rep) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      BufferSource source(master, x);
      BufferSink sink(diagram_out);
      build(master, source, sink, [&] {
        r.diagram_seconds =
            std::min(r.diagram_seconds, Seconds([&] { Sgl::Clock::Execute(master, x.size()); }));
      });
      if (sink.count() != outputs) r.identical = false;
    }
    Sgl::Clock::FreeClocks();
    r.loop_seconds = std::min(r.loop_seconds, Seconds([&] { loop(loop_out); }));
  }
  r.identical = r.identical && std::memcmp(diagram_out.data(), loop_out.data(),
                                           outputs * sizeof(Sgl::Float)) == 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const size_t inputs = argc > 1 ? std::stoul(argv[1]) : 2000000;
  const int repetitions = argc > 2 ? std::stoi(argv[2]) : 5;
  // Optional third argument: run only the diagrams whose name contains this text.
  const std::string only = argc > 3 ? argv[3] : "";
  const Samples x = Noise(inputs, 1);
  std::vector<Result> results;
  auto wanted = [&](const char* name) { return std::string(name).find(only) != std::string::npos; };

  if (wanted("source -> sink (baseline)"))
    results.push_back(Measure(
      "source -> sink (baseline)", 1, x, inputs,
      [&](Sgl::Clock_ptr, BufferSource& source, BufferSink& sink, const std::function<void()>& run) {
        source.Output("out") >> sink.Input("in");
        run();
      },
      [&](Samples& y) { std::memcpy(y.data(), x.data(), x.size() * sizeof(Sgl::Float)); },
      repetitions));
  if (wanted("FIR, 64 real taps")) {
    const Samples h = Noise(64, 2);
    results.push_back(Measure(
        "FIR, 64 real taps", 1, x, inputs,
        [&](Sgl::Clock_ptr, BufferSource& source, BufferSink& sink, const std::function<void()>& run) {
          Sgl::u::FIR fir(h);
          source.Output("out") >> fir.Input("in");
          fir.Output("out") >> sink.Input("in");
          run();
        },
        [&](Samples& y) { FirLoop(h, x, y); }, repetitions));
    results.back().target_ratio = 1.3;
  }
  if (wanted("10 amplifiers in a chain")) {
    Samples gains(10);
    for (size_t k = 0; k < gains.size(); ++k) gains[k] = 1.0f + 0.001f * static_cast<Sgl::Float>(k);
    results.push_back(Measure(
        "10 amplifiers in a chain", 10, x, inputs,
        [&](Sgl::Clock_ptr, BufferSource& source, BufferSink& sink, const std::function<void()>& run) {
          std::vector<std::unique_ptr<Sgl::u::Amplifier>> chain;
          for (Sgl::Float g : gains) chain.push_back(std::make_unique<Sgl::u::Amplifier>(g, 1u, false));
          source.Output("out") >> chain.front()->Input("in");
          for (size_t k = 1; k < chain.size(); ++k) chain[k - 1]->Output("out") >> chain[k]->Input("in");
          chain.back()->Output("out") >> sink.Input("in");
          run();
        },
        [&](Samples& y) { AmplifierLoop(gains, x, y); }, repetitions));
    results.back().target_ns_per_block = 3.0;
  }
  if (wanted("rate conversion 3/2, 48 taps")) {
    const unsigned L = 3, M = 2;
    const Samples h = Noise(48, 3);
    const size_t outputs = (inputs * L + M - 1) / M;
    results.push_back(Measure(
        "rate conversion 3/2, 48 taps", 1, x, outputs,
        [&](Sgl::Clock_ptr master, BufferSource& source, BufferSink& sink,
            const std::function<void()>& run) {
          Sgl::u::SamplingRateConversion src(master, L, M, h);
          source.Output("out") >> src.Input("in");
          src.Output("out") >> sink.Input("in");
          run();
        },
        [&](Samples& y) { SrcLoop(h, L, M, x, y); }, repetitions));
    results.back().target_ratio = 1.3;
  }
  if (wanted("IIR, order 4")) {
    // A fourth-order Butterworth lowpass, cut-off 0.2 of the sampling rate.
    const Samples a{1.0f, -0.782095198f, 0.679978527f, -0.182675698f, 0.030118875f};
    const Samples b{0.0465829066f, 0.186331627f, 0.27949744f, 0.186331627f, 0.0465829066f};
    results.push_back(Measure(
        "IIR, order 4", 1, x, inputs,
        [&](Sgl::Clock_ptr, BufferSource& source, BufferSink& sink, const std::function<void()>& run) {
          Sgl::Float_vector a_in = a, b_in = b;
          Sgl::u::IIR iir(a_in, b_in);
          source.Output("out") >> iir.Input("in");
          iir.Output("out") >> sink.Input("in");
          run();
        },
        [&](Samples& y) { IirLoop(a, b, x, y); }, repetitions));
  }

  std::printf("%zu input samples per run, best of %d runs\n", inputs, repetitions);
  std::printf("MS/s: million input samples per second. \"-base\": the baseline diagram's time per\n"
              "sample (scheduler, source and sink) taken off the diagram's time first.\n\n");
  std::printf("%-30s %12s %10s %7s %10s %10s %11s %9s  %s\n", "diagram", "diagram MS/s",
              "loop MS/s", "ratio", "ratio-base", "ns/smp/blk", "ns/blk-base", "identical",
              "target");
  double baseline_ns = 0;
  for (const Result& r : results)
    if (r.name.find("baseline") != std::string::npos) baseline_ns = r.diagram_seconds * 1e9 / r.inputs;
  bool all_identical = true;
  for (const Result& r : results) {
    const double diagram_ns = r.diagram_seconds * 1e9 / r.inputs;
    const double loop_ns = r.loop_seconds * 1e9 / r.inputs;
    const double ratio = diagram_ns / loop_ns;
    const double ns_per_block = diagram_ns / r.blocks;
    const bool is_baseline = r.name.find("baseline") != std::string::npos;
    const double ratio_base = (diagram_ns - baseline_ns) / loop_ns;
    const double ns_per_block_base = (diagram_ns - baseline_ns) / r.blocks;
    std::string target = "-";
    bool ok = r.identical;
    if (r.target_ratio > 0) {
      target = "ratio < " + std::to_string(r.target_ratio).substr(0, 3);
      ok = ok && ratio < r.target_ratio;
    }
    if (r.target_ns_per_block > 0) {
      target = "< " + std::to_string(r.target_ns_per_block).substr(0, 3) + " ns/smp/blk";
      ok = ok && ns_per_block < r.target_ns_per_block;
    }
    all_identical = all_identical && r.identical;
    char ratio_base_text[16] = "-", ns_base_text[16] = "-";
    if (!is_baseline && baseline_ns > 0) {
      std::snprintf(ratio_base_text, sizeof ratio_base_text, "%.2f", ratio_base);
      std::snprintf(ns_base_text, sizeof ns_base_text, "%.2f", ns_per_block_base);
    }
    std::printf("%-30s %12.2f %10.2f %7.2f %10s %10.2f %11s %9s  %s%s\n", r.name.c_str(),
                1e3 / diagram_ns, 1e3 / loop_ns, ratio, ratio_base_text, ns_per_block, ns_base_text,
                r.identical ? "yes" : "NO", target.c_str(),
                target == "-" ? "" : (ok ? " (met)" : " (missed)"));
  }
  // Missed targets are reported above; only outputs that differ from the loops are a failure.
  return all_identical ? 0 : 1;
}
