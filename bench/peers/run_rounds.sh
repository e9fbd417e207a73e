#!/usr/bin/env bash
# Interleaved rounds on one pinned core: the project's bench_blocks, liquid-dsp, GNU Radio, plain
# loops and the FFT comparison. Each round runs every program once, in an order rotated by one
# from the round before. A peer whose Debian package is missing is left out (scripts/setup.sh
# --peers installs them); nothing else in the project needs them.
# Usage: bash bench/peers/run_rounds.sh BUILD CORE ROUNDS OUTDIR
#   BUILD: the Release bench build of scripts/bench.sh (build/bench: bench/bench_blocks and
#          src/libsgl.a)
#   env GR_PYTHON: the python3 that has GNU Radio (Debian's); default /usr/bin/python3
set -euo pipefail
build=$(cd "$1" && pwd); core=$2; rounds=$3; out=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
py=${GR_PYTHON:-/usr/bin/python3}
mkdir -p "$out"
rm -f "$out"/round*.log
pin=(taskset -c "$core")
jobs=("sgl|${pin[*]} $build/bench/bench_blocks 2000000 5")
if [ -f /usr/include/liquid/liquid.h ]; then
  gcc -O2 -o "$out/liq_bench" "$here/liq_bench.c" -lliquid -lm
  jobs+=("liquid|${pin[*]} $out/liq_bench 2000000 5")
else
  echo "liquid-dsp not installed (libliquid-dev): left out"
fi
if "$py" -c 'import gnuradio.gr' 2> /dev/null; then
  jobs+=("gr_buffered|for k in none fir64 rresamp48 chain10 chain20; do ${pin[*]} $py $here/gr_bench2.py \$k 5; done")
  jobs+=("gr_one|for k in none_one chain10_one chain20_one chain10_run1; do ${pin[*]} $py $here/gr_bench2.py \$k 5; done")
else
  echo "GNU Radio not installed (gnuradio): left out"
fi
g++ -std=c++17 -O3 -ffp-contract=off -mno-fma -o "$out/plain_bench" "$here/plain_bench.cpp"
jobs+=("plain|${pin[*]} $out/plain_bench 2000000 5")
if [ -f /usr/include/fftw3.h ]; then
  g++ -std=c++17 -O3 -ffp-contract=off -mno-fma -I"$root/src/include" \
    -I"$build/generated/include" "$here/fft_sgl.cpp" "$build/src/libsgl.a" -lfftw3f -lfftw3 \
    -lpthread -o "$out/fft_sgl"
  jobs+=("fft|${pin[*]} $out/fft_sgl 20000 7")
else
  echo "FFTW not installed (libfftw3-dev): left out"
fi
n=${#jobs[@]}
for ((r = 1; r <= rounds; r++)); do
  for ((j = 0; j < n; j++)); do
    job=${jobs[$(((j + r - 1) % n))]}
    name=${job%%|*}; cmd=${job#*|}
    echo "== round $r $name $(date +%T)" | tee -a "$out/round$r.log"
    bash -c "$cmd" 2>&1 | tee -a "$out/round$r.log"
  done
done
