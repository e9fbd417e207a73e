#!/usr/bin/env bash
# Installs what is missing, checks that the includes follow the library's layers and that every
# C++ file is formatted as .clang-format says, builds and runs the whole test suite, runs the
# core, blocks, comm, io and examples suites again with the scheduler's general loop only, then
# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, builds a small client
# project against an installed copy of the library (with CMake and with pkg-config), fuzzes the
# file parsers for a minute, then checks that an -O3 x86-64-v3 build computes bit-identical
# filter outputs. Every build treats warnings as errors. Exits non-zero on any failure. SGL_JOBS
# sets the parallel jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=${SGL_JOBS:-$(nproc)}

run_suite() {
  local build=$1; shift
  cmake -S "$root" -B "$build" -DSGL_WERROR=ON "$@"
  cmake --build "$build" -j"$jobs"
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

echo "== layer and format checks =="
"$root/scripts/check_layers.sh"
"$root/scripts/check_format.sh"

echo "== test suite (Release) =="
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=Release

echo "== scheduler in reference mode (general loop only): core, blocks, comm, io, examples =="
build="$root/build/reference"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_WERROR=ON -DSGL_SCHEDULER_REFERENCE=ON
cmake --build "$build" -j"$jobs" --target core_tests blocks_tests comm_tests io_tests examples_tests
# Only these targets are built: the other suites' tests stand as not built and are left out.
ctest --test-dir "$build" --output-on-failure -j"$jobs" -E '_NOT_BUILT$'

echo "== test suite (AddressSanitizer + UndefinedBehaviorSanitizer) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DSGL_SANITIZE=ON

echo "== consumer of the installed library (find_package(Sgl), Sgl::sgl) =="
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$root/build/test" --prefix "$scratch/prefix"
cmake -S "$root/tests/consumer" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
cmake --build "$scratch/build" -j"$jobs"
"$scratch/build/sgl_consumer"
echo "== consumer of the installed library (pkg-config sgl) =="
"$root/tests/consumer/build_with_pkg_config.sh" "$scratch/prefix" "$scratch/pkg-config"

echo "== fuzzing the file parsers (libFuzzer, ASan, UBSan) =="
"$root/scripts/fuzz.sh" 60

echo "== bit identity (-O3 -march=x86-64-v3) =="
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  build="$root/build/x86-64-v3"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_WERROR=ON \
    -DCMAKE_CXX_FLAGS="-O3 -march=x86-64-v3"
  cmake --build "$build" -j"$jobs" --target foundation_tests blocks_tests comm_tests
  ctest --test-dir "$build" --output-on-failure -R 'BitIdentity'
else
  echo "this CPU cannot run x86-64-v3 code; bit identity checked in the builds above only"
fi
echo "== all tests passed =="
