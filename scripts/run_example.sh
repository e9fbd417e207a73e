#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the example program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target SglElib_examples
# The examples read and write their files in the working directory.
mkdir -p "$root/build/run"
cd "$root/build/run"
"$build/examples/SglElib_examples"
