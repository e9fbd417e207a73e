// Throughput of block diagrams against plain C++ loops that compute the same output bit for
// bit, in one process. Run by scripts/bench.sh (Release build), never by the test suite.
//
//   1. source -> FIR (64 real taps) -> sink
//   2. source -> 10 amplifiers in a chain -> sink   (scheduler and per-block call overhead)
//   3. source -> sampling-rate conversion L=3, M=2, 48 taps -> sink
//   4. source -> IIR of order 4 -> sink
//   5. source -> DDS oscillator (frequency from the source) -> sink
//   6. source -> delay line of 300 samples (cyclic buffer, and shifted) -> sink
// and, as a baseline, source -> sink: what the scheduler, the source and the sink cost alone.
//
// Every figure is the best of several repetitions; throughput counts input samples. A case is
// one entry of the table in Cases().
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
#include "diagram_parts.h"

// Under callgrind (scripts/bench.sh, where valgrind is installed, with --instr-atstart=no) only
// the diagrams' runs are counted, so the count divided by the samples is instructions per sample.
#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SGL_COUNT_START() CALLGRIND_START_INSTRUMENTATION
#define SGL_COUNT_STOP() CALLGRIND_STOP_INSTRUMENTATION
#endif
#endif
#ifndef SGL_COUNT_START
#define SGL_COUNT_START() ((void)0)
#define SGL_COUNT_STOP() ((void)0)
#endif
#include <fstream>
#include "target_note.h"

namespace {

using Samples = std::vector<Sgl::Float>;
using sgltest::PlaybackSource;
using sgltest::RecordingSink;
// The blocks of a diagram, alive until its run is over.
using Blocks = std::vector<std::unique_ptr<Sgl::Block>>;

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

// Polyphase L/M conversion; h already has a multiple of L entries. The best loop with the same
// bits: taps phase by phase, and a doubled history that does not move (the newest sample is
// written one place back, into both halves, so the last K inputs are always contiguous).
size_t SrcLoop(const Samples& h, unsigned L, unsigned M, const Samples& x, Samples& y) {
  const size_t K = h.size() / L;
  Samples phases(h.size());
  for (size_t p = 0; p < L; ++p)
    for (size_t i = 0; i < K; ++i) phases[p * K + i] = h[p + i * L];
  Samples S(2 * K, 0.0f);
  size_t newest = 0;
  size_t m = 0;
  unsigned phase = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    newest = newest == 0 ? K - 1 : newest - 1;
    S[newest] = x[k];
    S[newest + K] = x[k];
    const Sgl::Float* w = S.data() + newest;
    for (; phase < L; phase += M) {
      const Sgl::Float* hp = phases.data() + phase * K;
      Sgl::Float acc = w[0] * hp[0];
      for (size_t i = 1; i < K; ++i) acc = w[i] * hp[i] + acc;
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

// The DDS accumulator in cycles: the sample of cycle k uses the phase before the step of cycle
// k, whose frequency arrives in that cycle (radians per sample).
void DdsLoop(Sgl::Float A, Sgl::Float phase_rad, const Samples& omega, Samples& y) {
  const Sgl::Float phase = phase_rad / Sgl::M_PIx2;
  Sgl::Float current = 0;
  for (size_t k = 0; k < omega.size(); ++k) {
    const Sgl::Float frequency = omega[k] / Sgl::M_PIx2;
    y[k] = A * COS((current + phase) * Sgl::M_PIx2);
    Sgl::Float p = current + frequency;
    if (p < 0)
      p = FMOD(p - 0.5f, 1.0f) + 0.5f;
    else if (p > 0)
      p = FMOD(p + 0.5f, 1.0f) - 0.5f;
    current = p;
  }
}

void CyclicDelayLoop(size_t D, const Samples& x, Samples& y) {
  Samples line(D, 0.0f);
  size_t pos = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    y[k] = line[pos];
    line[pos] = x[k];
    pos = pos + 1 == D ? 0 : pos + 1;
  }
}

void ShiftedDelayLoop(size_t D, const Samples& x, Samples& y) {
  Samples line(D, 0.0f);
  for (size_t k = 0; k < x.size(); ++k) {
    y[k] = line[0];
    std::memmove(line.data(), line.data() + 1, (D - 1) * sizeof(Sgl::Float));
    line[D - 1] = x[k];
  }
}

// ---------------------------------------------------------------------------------------------

// Connects `from` to `to` through `chain` (one block after the other) and hands the chain over.
Blocks Chain(Sgl::Component& from, Sgl::Component& to, Blocks chain) {
  Sgl::Component* previous = &from;
  for (auto& block : chain) {
    previous->Output("out") >> block->Input("in");
    previous = block.get();
  }
  previous->Output("out") >> to.Input("in");
  return chain;
}

template <typename BlockType, typename... Args>
Blocks One(Args&&... args) {
  Blocks blocks;
  blocks.push_back(std::make_unique<BlockType>(std::forward<Args>(args)...));
  return blocks;
}

bool SameBits(const Samples& diagram, const Samples& loop, size_t outputs) {
  return diagram.size() == outputs && loop.size() >= outputs &&
         std::memcmp(diagram.data(), loop.data(), outputs * sizeof(Sgl::Float)) == 0;
}

struct Case {
  std::string name;
  unsigned blocks;
  // Output samples for a number of input samples.
  std::function<size_t(size_t)> outputs;
  // Builds the blocks between source and sink on the master clock and connects them.
  std::function<Blocks(Sgl::Clock_ptr, PlaybackSource&, RecordingSink&)> diagram;
  // The same output computed by a plain loop.
  std::function<void(const Samples& x, Samples& y)> loop;
  // Diagram output against loop output.
  std::function<bool(const Samples& diagram, const Samples& loop, size_t outputs)> check = SameBits;
  double target_ratio = 0;         // diagram/loop time must stay below (0: none)
  double target_ns_per_block = 0;  // ns per sample per block must stay below (0: none)
};

size_t SameCount(size_t inputs) { return inputs; }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"source -> sink (baseline)", 1, SameCount,
                   [](Sgl::Clock_ptr, PlaybackSource& source, RecordingSink& sink) {
                     return Chain(source, sink, {});
                   },
                   [](const Samples& x, Samples& y) {
                     std::memcpy(y.data(), x.data(), x.size() * sizeof(Sgl::Float));
                   }});

  const Samples h_fir = sgltest::Noise(64, 2);
  cases.push_back({"FIR, 64 real taps", 1, SameCount,
                   [h_fir](Sgl::Clock_ptr, PlaybackSource& source, RecordingSink& sink) {
                     return Chain(source, sink, One<Sgl::u::FIR>(h_fir));
                   },
                   [h_fir](const Samples& x, Samples& y) { FirLoop(h_fir, x, y); }});
  cases.back().target_ratio = 1.3;

  Samples gains(10);
  for (size_t k = 0; k < gains.size(); ++k) gains[k] = 1.0f + 0.001f * static_cast<Sgl::Float>(k);
  cases.push_back({"10 amplifiers in a chain", 10, SameCount,
                   [gains](Sgl::Clock_ptr, PlaybackSource& source, RecordingSink& sink) {
                     Blocks chain;
                     for (Sgl::Float g : gains)
                       chain.push_back(std::make_unique<Sgl::u::Amplifier>(g, 1u, false));
                     return Chain(source, sink, std::move(chain));
                   },
                   [gains](const Samples& x, Samples& y) { AmplifierLoop(gains, x, y); }});
  cases.back().target_ns_per_block = 3.0;

  const unsigned L = 3, M = 2;
  const Samples h_src = sgltest::Noise(48, 3);
  cases.push_back(
      {"rate conversion 3/2, 48 taps", 1, [=](size_t inputs) { return (inputs * L + M - 1) / M; },
       [=](Sgl::Clock_ptr master, PlaybackSource& source, RecordingSink& sink) {
         return Chain(source, sink, One<Sgl::u::SamplingRateConversion>(master, L, M, h_src));
       },
       [=](const Samples& x, Samples& y) { SrcLoop(h_src, L, M, x, y); }});
  cases.back().target_ratio = 1.3;

  // A fourth-order Butterworth lowpass, cut-off 0.2 of the sampling rate.
  const Samples a{1.0f, -0.782095198f, 0.679978527f, -0.182675698f, 0.030118875f};
  const Samples b{0.0465829066f, 0.186331627f, 0.27949744f, 0.186331627f, 0.0465829066f};
  cases.push_back({"IIR, order 4", 1, SameCount,
                   [a, b](Sgl::Clock_ptr, PlaybackSource& source, RecordingSink& sink) {
                     Sgl::Float_vector a_in = a, b_in = b;
                     return Chain(source, sink, One<Sgl::u::IIR>(a_in, b_in));
                   },
                   [a, b](const Samples& x, Samples& y) { IirLoop(a, b, x, y); }});

  // The source plays the angular frequency of every cycle into "puls"; amplitude and phase
  // are constant. The oscillator is polled as a source of its own, after the playback.
  const Sgl::Float dds_A = 0.8f, dds_phase = 0.3f;
  cases.push_back({"DDS oscillator, FM", 1, SameCount,
                   [=](Sgl::Clock_ptr master, PlaybackSource& source, RecordingSink& sink) {
                     Blocks blocks = One<Sgl::u::DDScos>(master);
                     auto& dds = static_cast<Sgl::u::DDScos&>(*blocks.front());
                     dds.SetConstInput("ampl", dds_A);
                     dds.SetConstInput("phase", dds_phase);
                     source.Output("out") >> dds.Input("puls");
                     dds.Output("out") >> sink.Input("in");
                     return blocks;
                   },
                   [=](const Samples& x, Samples& y) { DdsLoop(dds_A, dds_phase, x, y); }});

  const unsigned D = 300;
  cases.push_back({"delay 300, cyclic buffer", 1, SameCount,
                   [=](Sgl::Clock_ptr, PlaybackSource& source, RecordingSink& sink) {
                     return Chain(source, sink, One<Sgl::u::Delay>(D, 1u, true));
                   },
                   [=](const Samples& x, Samples& y) { CyclicDelayLoop(D, x, y); }});
  cases.push_back({"delay 300, shifted", 1, SameCount,
                   [=](Sgl::Clock_ptr, PlaybackSource& source, RecordingSink& sink) {
                     return Chain(source, sink, One<Sgl::u::Delay>(D, 1u, false));
                   },
                   [=](const Samples& x, Samples& y) { ShiftedDelayLoop(D, x, y); }});
  return cases;
}

struct Result {
  std::string name;
  size_t inputs;
  unsigned blocks;
  double diagram_seconds;
  double loop_seconds;
  bool identical;
  double target_ratio;
  double target_ns_per_block;
};

// Builds the case's diagram, runs it for all inputs, and times it against its loop.
Result Measure(const Case& c, const Samples& x, int repetitions) {
  Result r{c.name, x.size(), c.blocks, 1e30, 1e30, true, c.target_ratio, c.target_ns_per_block};
  const size_t outputs = c.outputs(x.size());
  Samples diagram_out, loop_out(outputs + 16);
  for (int rep = 0; rep < repetitions; ++rep) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      PlaybackSource source(master, 1, x);
      RecordingSink sink(1);
      sink.Reserve(outputs + 16);
      const Blocks blocks = c.diagram(master, source, sink);
      r.diagram_seconds = std::min(r.diagram_seconds, Seconds([&] {
                                     SGL_COUNT_START();
                                     Sgl::Clock::Execute(master, x.size());
                                     SGL_COUNT_STOP();
                                   }));
      diagram_out = sink.All();
    }
    Sgl::Clock::FreeClocks();
    r.loop_seconds = std::min(r.loop_seconds, Seconds([&] { c.loop(x, loop_out); }));
    r.identical = r.identical && c.check(diagram_out, loop_out, outputs);
  }
  return r;
}

// The "model name" of /proc/cpuinfo, where there is one.
std::string ProcessorModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return "unknown processor";
}

}  // namespace

int main(int argc, char** argv) {
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const size_t inputs = argc > 1 ? std::stoul(argv[1]) : 2000000;
  const int repetitions = argc > 2 ? std::stoi(argv[2]) : 5;
  // Optional third argument: run only the diagrams whose name contains this text.
  const std::string only = argc > 3 ? argv[3] : "";
  const Samples x = sgltest::Noise(inputs, 1);
  std::vector<Result> results;
  for (const Case& c : Cases())
    if (c.name.find(only) != std::string::npos) results.push_back(Measure(c, x, repetitions));

  std::printf("Processor: %s\n", ProcessorModel().c_str());
  std::printf("%zu input samples per run, best of %d runs\n", inputs, repetitions);
  std::printf(
      "MS/s: million input samples per second. \"-base\": the baseline diagram's time per\n"
      "sample (scheduler, source and sink) taken off the diagram's time first.\n\n");
  std::printf("%-30s %12s %10s %7s %10s %10s %11s %9s  %s\n", "diagram", "diagram MS/s",
              "loop MS/s", "ratio", "ratio-base", "ns/smp/blk", "ns/blk-base", "identical",
              "target");
  double baseline_ns = 0;
  for (const Result& r : results)
    if (r.name.find("baseline") != std::string::npos)
      baseline_ns = r.diagram_seconds * 1e9 / r.inputs;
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
    double value = 0, limit = 0;
    if (r.target_ratio > 0) {
      target = "ratio < " + std::to_string(r.target_ratio).substr(0, 3);
      value = ratio;
      limit = r.target_ratio;
    }
    if (r.target_ns_per_block > 0) {
      target = "< " + std::to_string(r.target_ns_per_block).substr(0, 3) + " ns/smp/blk";
      value = ns_per_block;
      limit = r.target_ns_per_block;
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
                target == "-" ? "" : TargetNote(value, limit).c_str());
  }
  // Targets not reached are reported above; only outputs that differ from the loops are a failure.
  return all_identical ? 0 : 1;
}
