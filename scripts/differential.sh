#!/usr/bin/env bash
# Runs the scheduler's differential test (fast path against the general loop) on N random
# diagrams (default 100000), from seed FIRST on (default 1001, past the seeds the suite runs).
# Usage: scripts/differential.sh [N] [FIRST]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/differential"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSGL_WERROR=ON > /dev/null
cmake --build "$build" -j"${SGL_JOBS:-$(nproc)}" --target core_tests
SGL_DIFFERENTIAL_SEEDS=${1:-100000} SGL_DIFFERENTIAL_FIRST=${2:-1001} \
  "$build/tests/core_tests" --gtest_filter='*FastPathRunsAsTheGeneralLoop*'
