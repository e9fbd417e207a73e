// How the cost of building, running and destroying a diagram grows with its size. Run by
// scripts/bench.sh (Release build), never by the test suite.
//
//   chain:   Const -> N amplifiers in a chain -> sink, destroyed last-first
//   fan-out: Const -> N sinks (one automatic splitter with N lines), source destroyed first
//
// For each N the time per block of every phase is printed: build (construction and
// connection), run (100 cycles, per block and cycle) and teardown. The target is build and
// teardown per block at N = 100 000 within 2x of N = 1 000. The memory of a plain block is
// measured too: its size and what its construction and connection allocate.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "diagram_parts.h"
#include "target_note.h"

namespace {
size_t allocated_bytes = 0;  // everything operator new handed out so far
}  // namespace

void* operator new(size_t size) {
  allocated_bytes += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCycles = 100;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
  double build, run, teardown;  // seconds
};

Figures Chain(size_t n, bool first_first = false) {
  Figures f{};
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  auto start = Clock::now();
  auto source = std::make_unique<Sgl::u::Const>(master, 1.0f);
  std::vector<std::unique_ptr<Sgl::u::Amplifier>> chain;
  chain.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    chain.push_back(std::make_unique<Sgl::u::Amplifier>(1.0f));
    if (k == 0)
      source->Output("out") >> chain[k]->Input("in");
    else
      chain[k - 1]->Output("out") >> chain[k]->Input("in");
  }
  auto sink = std::make_unique<sgltest::RecordingSink>(1);
  sink->Reserve(kCycles);
  chain.back()->Output("out") >> sink->Input("in");
  f.build = Since(start);
  start = Clock::now();
  Sgl::Clock::Execute(master, kCycles);
  f.run = Since(start);
  if (sink->All().size() != static_cast<size_t>(kCycles))
    std::fprintf(stderr, "chain: samples lost\n");
  start = Clock::now();
  if (first_first) {
    source.reset();
    for (auto& block : chain) block.reset();
    sink.reset();
  } else {
    sink.reset();
    while (!chain.empty()) chain.pop_back();
    source.reset();
  }
  f.teardown = Since(start);
  Sgl::Clock::FreeClocks();
  return f;
}

Figures FanOut(size_t n) {
  Figures f{};
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  auto start = Clock::now();
  auto source = std::make_unique<Sgl::u::Const>(master, 1.0f);
  std::vector<std::unique_ptr<sgltest::RecordingSink>> sinks;
  sinks.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    sinks.push_back(std::make_unique<sgltest::RecordingSink>(1));
    sinks.back()->Reserve(kCycles);
    source->Output("out") >> sinks.back()->Input("in");
  }
  f.build = Since(start);
  start = Clock::now();
  Sgl::Clock::Execute(master, kCycles);
  f.run = Since(start);
  if (sinks.back()->All().size() != static_cast<size_t>(kCycles))
    std::fprintf(stderr, "fan-out: samples lost\n");
  start = Clock::now();
  source.reset();  // takes the splitter with it
  sinks.clear();
  f.teardown = Since(start);
  Sgl::Clock::FreeClocks();
  return f;
}

void MemoryPerBlock() {
  constexpr size_t n = 10000;
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  auto source = std::make_unique<Sgl::u::Const>(master, 1.0f);
  std::vector<std::unique_ptr<Sgl::u::Amplifier>> chain;
  chain.reserve(n);
  size_t before = allocated_bytes;
  for (size_t k = 0; k < n; ++k) chain.push_back(std::make_unique<Sgl::u::Amplifier>(1.0f));
  const size_t constructed = allocated_bytes - before;
  before = allocated_bytes;
  source->Output("out") >> chain[0]->Input("in");
  for (size_t k = 1; k < n; ++k) chain[k - 1]->Output("out") >> chain[k]->Input("in");
  const size_t connected = allocated_bytes - before;
  std::printf(
      "plain block (Sgl::u::Amplifier): sizeof %zu bytes; construction allocates %zu bytes, "
      "connection %zu bytes more (per block, allocation sizes without allocator overhead)\n",
      sizeof(Sgl::u::Amplifier), constructed / n, connected / n);
  chain.clear();
  source.reset();
  Sgl::Clock::FreeClocks();
}

}  // namespace

int main() {
  Sgl::log.SetLogState(Sgl::e::LogState::errors_only | Sgl::e::LogState::console);
  std::printf("%-8s %8s %14s %18s %17s\n", "diagram", "N", "build us/blk", "run ns/blk/cycle",
              "teardown us/blk");
  std::vector<double> build_1k(2), teardown_1k(2), build_100k(2), teardown_100k(2);
  for (size_t n : {size_t{1000}, size_t{10000}, size_t{100000}}) {
    for (int kind = 0; kind < 2; ++kind) {
      Figures best{1e30, 1e30, 1e30};
      // More repetitions for the small diagrams, whose figures the shared machine disturbs most.
      const int reps = n <= 1000 ? 20 : (n <= 10000 ? 6 : 3);
      for (int rep = 0; rep < reps; ++rep) {
        const Figures f = kind == 0 ? Chain(n) : FanOut(n);
        best.build = std::min(best.build, f.build);
        best.run = std::min(best.run, f.run);
        best.teardown = std::min(best.teardown, f.teardown);
      }
      const double per = 1.0 / static_cast<double>(n);
      std::printf("%-8s %8zu %14.3f %18.2f %17.3f\n", kind == 0 ? "chain" : "fan-out", n,
                  best.build * per * 1e6, best.run * per / kCycles * 1e9,
                  best.teardown * per * 1e6);
      if (n == 1000) {
        build_1k[kind] = best.build * per;
        teardown_1k[kind] = best.teardown * per;
      }
      if (n == 100000) {
        build_100k[kind] = best.build * per;
        teardown_100k[kind] = best.teardown * per;
      }
    }
  }
  bool met = true;
  double worst = 0;  // the largest ratio
  for (int kind = 0; kind < 2; ++kind) {
    const double b = build_100k[kind] / build_1k[kind];
    const double t = teardown_100k[kind] / teardown_1k[kind];
    std::printf("%-8s per-block ratio N=100000 / N=1000: build %.2f, teardown %.2f (target <= 2)\n",
                kind == 0 ? "chain" : "fan-out", b, t);
    met = met && b <= 2.0 && t <= 2.0;
    worst = std::max({worst, b, t});
  }
  // Destroying the chain from its source first withdraws the clock of every block downstream
  // at each step.
  for (size_t n : {size_t{1000}, size_t{10000}, size_t{100000}}) {
    const Figures f = Chain(n, true);
    std::printf("chain %zu destroyed source first: teardown %.3f us/blk\n", n,
                f.teardown / static_cast<double>(n) * 1e6);
  }
  MemoryPerBlock();
  std::printf("targets (per-block ratios <= 2):%s\n",
              met ? " (met)" : TargetNote(worst, 2.0).c_str());
  return 0;
}
