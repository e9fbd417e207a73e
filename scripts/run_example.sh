#!/usr/bin/env bash
# Installs what is missing, builds in Release, generates the example inputs into build/run and
# runs the example program there. Standard input comes from the null device, so every
# "Press ENTER" returns at once; without a sound card the audio blocks log their error and the
# run goes on. SGL_RUN_TIMEOUT bounds the run in seconds (default 600).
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
