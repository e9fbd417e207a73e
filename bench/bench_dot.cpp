// Time of the DOT export against the size of the diagram. Run by scripts/bench.sh (Release
// build), never by the test suite.
//
//   chain   : source -> N amplifiers one after the other (the last output unconnected)
//   fan-out : source -> N amplifiers on the same output line (N - 1 automatic splitters)
//
// Only the export is timed; building the diagram is not. Every figure is the best of the
// repetitions, and the time per block at each size is compared with the one at the smallest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "diagram_parts.h"
#include "target_note.h"

namespace {

using Blocks = std::vector<std::unique_ptr<Sgl::u::Amplifier>>;

struct Shape {
  const char* name;
  void (*build)(sgltest::PlaybackSource& source, Blocks& blocks, size_t n);
};

void BuildChain(sgltest::PlaybackSource& source, Blocks& blocks, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    blocks.push_back(std::make_unique<Sgl::u::Amplifier>(1.0f));
    Sgl::Component& from = i == 0 ? static_cast<Sgl::Component&>(source) : *blocks[i - 1];
    if (!(from.Output("out") >> blocks[i]->Input("in"))) std::exit(2);
  }
}

void BuildFanOut(sgltest::PlaybackSource& source, Blocks& blocks, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    blocks.push_back(std::make_unique<Sgl::u::Amplifier>(1.0f));
    if (!(source.Output("out") >> blocks[i]->Input("in"))) std::exit(2);
  }
}

double ExportSeconds(Sgl::Clock_ptr clock, const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  Sgl::Clock::SchemeToDOTfile(clock, file, nullptr);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<size_t> sizes = {100, 1000, 10000};
  const std::vector<Shape> shapes = {{"chain", BuildChain}, {"fan-out", BuildFanOut}};
  const std::string file = "bench_dot.dot";
  bool met = true;
  double worst = 0;  // the largest ratio
  std::printf("%-8s %7s %10s %12s %12s %10s\n", "diagram", "blocks", "build s", "export ms",
              "us/block", "vs 100");
  for (const Shape& shape : shapes) {
    double per_block_first = 0;
    for (size_t n : sizes) {
      Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
      const auto build_start = std::chrono::steady_clock::now();
      sgltest::PlaybackSource source(master, 1, {});
      Blocks blocks;
      shape.build(source, blocks, n);
      const double build =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - build_start).count();
      double best = 1e300;
      for (int r = 0; r < repetitions; ++r) best = std::min(best, ExportSeconds(master, file));
      const double per_block = best / static_cast<double>(n);
      if (n == sizes.front()) per_block_first = per_block;
      const double ratio = per_block / per_block_first;
      if (ratio > 2.0) met = false;
      worst = std::max(worst, ratio);
      std::printf("%-8s %7zu %10.2f %12.3f %12.3f %10.2f\n", shape.name, n, build, best * 1e3,
                  per_block * 1e6, ratio);
      blocks.clear();
      Sgl::Clock::FreeClocks();
    }
  }
  std::remove(file.c_str());
  std::printf("target: time per block at 10000 within 2x of that at 100:%s\n",
              met ? " (met)" : TargetNote(worst, 2.0).c_str());
  return 0;
}
