#!/usr/bin/env bash
# Installs what is missing, builds in Release, generates the example inputs into build/run and
# runs the example program there. Standard input comes from the null device, so every
# "Press ENTER" returns at once; without a sound card the audio blocks log their error and the
# run goes on. SGL_RUN_TIMEOUT bounds the run in seconds (default 600), SGL_JOBS the parallel
# build jobs (default: all cores). Last, the diagrams (.dot) are drawn with Graphviz and three
# outputs plotted with scripts/plot.py into build/run/pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_BUILD_TESTS=OFF
cmake --build "$build" -j"${SGL_JOBS:-$(nproc)}" --target SglElib_examples make_fixtures
# The examples read and write their files in the working directory.
run="$root/build/run"
mkdir -p "$run"
"$build/examples/make_fixtures" "$run"
cd "$run"
timeout "${SGL_RUN_TIMEOUT:-600}" "$build/examples/SglElib_examples" </dev/null
echo "Example run finished; its files are in $run"

pictures="$run/pictures"
mkdir -p "$pictures"
while IFS= read -r -d '' dot_file; do
  name=${dot_file#./}
  dot -Tpng "$dot_file" -o "$pictures/${name//\//_}.png"
done < <(find . -name '*.dot' -not -path './pictures/*' -print0)
# file | title | further options of scripts/plot.py
plots=(
  "cw3_zad3b.wav|QPSK, 2400 symbols/s on a 2500 Hz carrier (cw3_zad3b.wav)|--start 2000 --count 400"
  "matlab/cw3_zad2.flt|Shaping and image-rejection filters, impulse response (matlab/cw3_zad2.flt)|--count 200"
  "out.wav|A wave file decimated to about 1 kHz (out.wav)|"
)
for entry in "${plots[@]}"; do
  IFS='|' read -r file title options <<< "$entry"
  read -r -a options <<< "$options"
  if [ -f "$file" ]; then
    /usr/bin/python3 "$root/scripts/plot.py" "$file" -o "$pictures/$(basename "$file").png" \
      --title "$title" "${options[@]}"
  else
    echo "no $file to plot"
  fi
done
echo "Pictures of the diagrams and of three outputs are in $pictures"
