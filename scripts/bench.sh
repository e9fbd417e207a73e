#!/usr/bin/env bash
# Builds the library and the benchmarks in Release and runs them. Arguments are passed to the
# benchmark program: number of input samples per run (default 2000000) and repetitions (5).
# Where valgrind is installed, each diagram's instructions per input sample follow (they travel
# between machines, times do not). With SGL_PEER_ROUNDS naming the output folder of
# ../shared/peers/run_rounds.sh, the peer ratios of those rounds come last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_BUILD_TESTS=OFF -DSGL_BUILD_BENCH=ON
cmake --build "$build" -j"${SGL_JOBS:-$(nproc)}" --target bench_blocks bench_files bench_comm bench_dot bench_scale sgl_single_archive
"$build/bench/bench_blocks" "$@"
(cd "$build" && "$build/bench/bench_files")
"$build/bench/bench_comm"
(cd "$build" && "$build/bench/bench_dot")
"$build/bench/bench_scale"

if command -v valgrind > /dev/null; then
  samples=200000
  out=$(mktemp)
  trap 'rm -f "$out"' EXIT
  echo
  echo "Instructions per input sample (callgrind, the diagram's run alone, $samples samples):"
  for name in "source -> sink" "FIR, 64" "10 amplifiers" "rate conversion" "IIR"; do
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
      "$build/bench/bench_blocks" "$samples" 1 "$name" > /dev/null 2>&1
    total=$(awk '/^totals:/ {print $2; exit}' "$out")
    printf '  %-18s %8.1f\n' "$name" "$(echo "$total / $samples" | bc -l)"
  done
fi

if [ -n "${SGL_PEER_ROUNDS:-}" ] && [ -d "$SGL_PEER_ROUNDS" ]; then
  echo
  echo "Peer rounds in $SGL_PEER_ROUNDS:"
  /usr/bin/python3 "$root/../shared/peers/parse_rounds.py" "$SGL_PEER_ROUNDS"
fi
