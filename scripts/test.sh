#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then checks that an -O3 x86-64-v3 build
# computes bit-identical filter outputs. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

run_suite() {
  local build=$1; shift
  cmake -S "$root" -B "$build" "$@"
  cmake --build "$build" -j"$jobs"
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

echo "== test suite (Release) =="
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=Release

echo "== test suite (AddressSanitizer + UndefinedBehaviorSanitizer) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DSGL_SANITIZE=ON

echo "== bit identity (-O3 -march=x86-64-v3) =="
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  build="$root/build/x86-64-v3"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-O3 -march=x86-64-v3"
  cmake --build "$build" -j"$jobs" --target foundation_tests blocks_tests comm_tests
  ctest --test-dir "$build" --output-on-failure -R 'BitIdentity'
else
  echo "this CPU cannot run x86-64-v3 code; bit identity checked in the builds above only"
fi
echo "== all tests passed =="
