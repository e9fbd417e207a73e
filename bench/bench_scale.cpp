// How the cost of building, running and destroying a diagram grows with its size. Run by
// scripts/bench.sh (Release build), never by the test suite.
//
//   chain:   Const -> N amplifiers in a chain -> sink, destroyed last-first
//   fan-out: Const -> N sinks (one automatic splitter with N lines), source destroyed first
//
// For each N the time per block of every phase is printed: build (construction and
// connection), run (per block and cycle: the cost of one hop along the chain) and teardown. The
// targets: build and teardown per block at N = 100 000 within 2x of N = 1 000; a hop at
// N = 10 000 within 4x of the 10-block chain, at N = 100 000 within 8x. The memory of a plain
// one-line block (amplifier, constant, differentiator) is counted by the operator new below:
// what stays allocated per block after construction and connection, object included, and in how
// many allocations (targets: 1 KB, 6 allocations).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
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
// Every allocation carries its size in front, so the live bytes are known at any time.
constexpr size_t kHeader = alignof(std::max_align_t);
size_t allocated_bytes = 0;  // everything operator new handed out so far
size_t allocations = 0;      // calls of operator new so far
size_t live_bytes = 0;       // handed out and not yet returned
size_t live_allocations = 0;
}  // namespace

void* operator new(size_t size) {
  allocated_bytes += size;
  ++allocations;
  live_bytes += size;
  ++live_allocations;
  if (void* p = std::malloc(size + kHeader)) {
    *static_cast<size_t*>(p) = size;
    return static_cast<char*>(p) + kHeader;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  void* base = static_cast<char*>(p) - kHeader;
  live_bytes -= *static_cast<size_t*>(base);
  --live_allocations;
  std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCycles = 100;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
  double build, run, teardown;  // seconds
};

Figures Chain(size_t n, bool first_first = false, int cycles = kCycles) {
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
  sink->Reserve(static_cast<size_t>(cycles));
  chain.back()->Output("out") >> sink->Input("in");
  f.build = Since(start);
  start = Clock::now();
  Sgl::Clock::Execute(master, cycles);
  f.run = Since(start);
  if (sink->All().size() != static_cast<size_t>(cycles))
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

// The time of one hop along a chain of n amplifiers: the run per block and cycle, best of the
// repetitions, with enough cycles that a short chain runs as long as a long one.
double HopNs(size_t n) {
  const int cycles = static_cast<int>(std::max<size_t>(kCycles, 2000000 / n));
  const int reps = n <= 1000 ? 20 : (n <= 10000 ? 8 : 4);
  double best = 1e30;
  for (int rep = 0; rep < reps; ++rep) best = std::min(best, Chain(n, false, cycles).run);
  return best / static_cast<double>(n) / cycles * 1e9;
}

struct Counts {
  size_t bytes, allocations;
};
Counts Live() { return {live_bytes, live_allocations}; }

// What n blocks made by `make` keep allocated, per block, after their construction and after
// their connection into a chain (`chained`; a source is connected to nothing), the object
// included; and how many allocations the construction and the connection make in all, those
// freed again included.
template <typename Make>
void MemoryOf(const char* what, size_t object_size, bool chained, Make make) {
  constexpr size_t n = 10000;
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  auto source = std::make_unique<Sgl::u::Const>(master, 1.0f);
  std::vector<std::unique_ptr<Sgl::Component>> blocks;
  blocks.reserve(n);
  const Counts before = Live();
  const size_t calls_before = allocations;
  for (size_t k = 0; k < n; ++k) blocks.push_back(make(master));
  const Counts built = Live();
  const size_t calls_built = allocations;
  if (chained) {
    source->Output("out") >> blocks[0]->Convert2Block()->Input("in");
    for (size_t k = 1; k < n; ++k)
      blocks[k - 1]->Output("out") >> blocks[k]->Convert2Block()->Input("in");
  }
  const Counts joined = Live();
  const auto per = [](size_t v) { return static_cast<double>(v) / n; };
  const double bytes = per(joined.bytes - before.bytes);
  const double calls = per(allocations - calls_before);
  std::printf("%-11s %6zu %9.1f %9.1f %6.1f %6.1f %7.1f %6.1f  %s\n", what, object_size,
              per(built.bytes - before.bytes), bytes, per(joined.allocations - before.allocations),
              per(calls_built - calls_before), per(allocations - calls_built), calls,
              // A tenth is below what one block can add: the clock's and the registry's tables
              // grow with the number of blocks, by a fraction of an allocation per block.
              bytes <= 1024 && std::round(calls * 10) <= 60 ? "met" : "not reached");
  blocks.clear();
  source.reset();
  Sgl::Clock::FreeClocks();
}

void MemoryPerBlock() {
  std::printf(
      "\nper block, object included (bytes as requested, allocator overhead not counted; live: "
      "held after building / after joining into a chain; made: allocations, freed ones "
      "included)\ntarget: <= 1024 live bytes, <= 6 allocations made in all\n"
      "%-11s %6s %9s %9s %6s %6s %7s %6s\n",
      "block", "sizeof", "B built", "B joined", "live", "made", "+joined", "all");
  MemoryOf("Amplifier", sizeof(Sgl::u::Amplifier), true, [](Sgl::Clock_ptr) {
    return std::unique_ptr<Sgl::Component>(new Sgl::u::Amplifier(2.0f));
  });
  MemoryOf("Differator", sizeof(Sgl::u::Differator), true, [](Sgl::Clock_ptr) {
    return std::unique_ptr<Sgl::Component>(new Sgl::u::Differator(1, false));
  });
  MemoryOf("Const", sizeof(Sgl::u::Const), false, [](Sgl::Clock_ptr clock) {
    return std::unique_ptr<Sgl::Component>(new Sgl::u::Const(clock, 1.0f));
  });
}

void HopsPerSize() {
  std::printf(
      "\nhop along a chain of amplifiers (ns per block and cycle, best of the repetitions)\n");
  const double h10 = HopNs(10);
  bool met = true;
  for (size_t n : {size_t{10}, size_t{1000}, size_t{10000}, size_t{100000}}) {
    const double h = n == 10 ? h10 : HopNs(n);
    const double limit = n == 10000 ? 4.0 : (n == 100000 ? 8.0 : 0.0);
    std::printf("  N = %6zu  %7.2f ns  %5.2fx the 10-block chain", n, h, h / h10);
    if (limit > 0) {
      std::printf("  (target <= %.0fx)%s", limit, TargetNote(h / h10, limit).c_str());
      met = met && h / h10 <= limit;
    }
    std::printf("\n");
  }
  std::printf("hop targets: %s\n", met ? "met" : "not all reached (see above)");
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
  HopsPerSize();
  MemoryPerBlock();
  std::printf("targets (per-block ratios <= 2):%s\n",
              met ? " (met)" : TargetNote(worst, 2.0).c_str());
  return 0;
}
