#!/usr/bin/env bash
# Builds the library and the benchmarks in Release and runs them. Arguments are passed to the
# benchmark program: number of input samples per run (default 2000000) and repetitions (5).
# Where valgrind is installed, each diagram's instructions per input sample follow (they travel
# between machines, times do not).
#
# scripts/bench.sh --peers [rounds]: installs GNU Radio, liquid-dsp and FFTW (scripts/setup.sh
# --peers), runs the library's bench and the peer programs of bench/peers in interleaved rounds
# (default 1) pinned to one core (SGL_BENCH_CORE, default the last) and prints the comparison
# table of bench/README.md. The round logs stay in build/bench/peer-rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
peers=false
if [ "${1:-}" = "--peers" ]; then
  peers=true
  shift
fi
if $peers; then
  "$root/scripts/setup.sh" --peers
else
  "$root/scripts/setup.sh"
fi
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_BUILD_TESTS=OFF -DSGL_BUILD_BENCH=ON
cmake --build "$build" -j"${SGL_JOBS:-$(nproc)}" --target bench_blocks bench_files bench_comm bench_dot bench_scale sgl_single_archive

if $peers; then
  rounds=${1:-1}
  core=${SGL_BENCH_CORE:-$(($(nproc) - 1))}
  out="$build/peer-rounds"
  GR_PYTHON=/usr/bin/python3 bash "$root/bench/peers/run_rounds.sh" "$build" "$core" "$rounds" "$out"
  echo
  /usr/bin/python3 "$root/bench/peers/compare.py" "$out" "$core"
  exit 0
fi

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
