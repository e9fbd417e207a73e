#!/usr/bin/env bash
# Builds the library and the benchmarks in Release and runs them. Arguments are passed to the
# benchmark program: number of input samples per run (default 2000000) and repetitions (5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_BUILD_TESTS=OFF -DSGL_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)" --target bench_blocks bench_files bench_comm bench_dot bench_scale
"$build/bench/bench_blocks" "$@"
(cd "$build" && "$build/bench/bench_files")
"$build/bench/bench_comm"
(cd "$build" && "$build/bench/bench_dot")
"$build/bench/bench_scale"
