#!/usr/bin/env bash
# Checks that every C++ file in the repository is laid out as .clang-format says; prints the
# files that deviate and exits non-zero when there is one. `--fix` rewrites them in place.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
export format
mapfile -t deviating < <(printf '%s\0' "${files[@]}" | xargs -0 -n 8 -P "${SGL_JOBS:-$(nproc)}" \
  sh -c 'for f; do "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [ ${#deviating[@]} -gt 0 ]; then
  printf 'not formatted as .clang-format says (scripts/check_format.sh --fix):\n'
  printf '  %s\n' "${deviating[@]}"
  exit 1
fi
