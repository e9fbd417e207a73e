#!/usr/bin/env bash
# Checks that the library's includes follow its layers; prints every breach and exits non-zero
# when there is one.
#
#   foundation  src/cpp/foundation, the sleep hook src/cpp/io/Sgl_IO_sleep.cpp and the headers
#               Sgl_types.h, Sgl_logstream.h, Sgl_misc.h, Sgl_Fourier.h, Sgl_vector_code.h,
#               Sgl_version.h, dbg/*,
#               io/Sgl_sleep.h and the enumeration headers */Sgl_*_types.h:
#               includes foundation headers only.
#   core        src/cpp/core, src/include/core, Sgl_clocks.h:
#               includes foundation and core headers only (no block, io, audio, comm or dot
#               header beyond the foundation ones above, no internal block kit).
#   everything  no library file includes a client umbrella; only umbrellas gather umbrellas.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
inc=src/include
cd "$root"

# Headers that gather others for clients. A new gathering header joins this list.
umbrellas=(Sgl_lib.h Sgl_modules.h Sgl_modules2.h Sgl_IO.h ALSA_support.h Sgl_AudioMixer.h Sgl_DOT.h)

is_umbrella() {
  local u
  for u in "${umbrellas[@]}"; do [ "$1" = "$inc/$u" ] && return 0; done
  return 1
}

# Layer of a library file (given relative to the root).
layer_of() {
  case $1 in
    src/cpp/io/Sgl_IO_sleep.cpp) echo foundation ;;  # owned by sgl_foundation, see src/CMakeLists.txt
    src/cpp/*) local rest=${1#src/cpp/}; echo "${rest%%/*}" ;;
    $inc/Sgl_types.h | $inc/Sgl_logstream.h | $inc/Sgl_misc.h | $inc/Sgl_Fourier.h | $inc/Sgl_vector_code.h | \
      $inc/Sgl_version.h | $inc/dbg/* | $inc/io/Sgl_sleep.h | $inc/*/Sgl_*_types.h)
      echo foundation ;;
    $inc/Sgl_clocks.h | $inc/core/*) echo core ;;
    $inc/*/*) local rest=${1#$inc/}; echo "${rest%%/*}" ;;
    *) if is_umbrella "$1"; then echo umbrella; else echo other; fi ;;
  esac
}

# Where an include of `name` from `file` lands: the including file's folder, then the public
# headers, then the internal headers of src/cpp (the block kit). The generated version header
# counts as a public header. Prints nothing for headers outside the library.
resolve() {
  local file=$1 name=$2 dir
  dir=$(dirname "$file")
  if [ -f "$dir/$name" ]; then
    realpath --relative-to="$root" "$dir/$name"
  elif [ -f "$inc/$name" ] || [ "$name" = Sgl_version.h ]; then
    echo "$inc/$name"
  elif [ -f "src/cpp/$name" ]; then
    echo "src/cpp/$name"
  fi
}

failures=0
fail() {
  echo "layer check: $1" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  from=$(layer_of "$file")
  while IFS=: read -r line text; do
    name=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1/' <<<"$text")
    target=$(resolve "$file" "$name")
    [ -n "$target" ] || continue
    to=$(layer_of "$target")
    where="$file:$line: includes \"$name\""
    if [ "$to" = umbrella ] && [ "$from" != umbrella ]; then
      fail "$where, a client umbrella; include the headers it gathers that this file uses"
    elif [ "$from" = foundation ] && [ "$to" != foundation ]; then
      fail "$where ($to); foundation files include foundation headers only"
    elif [ "$from" = core ] && [ "$to" != foundation ] && [ "$to" != core ]; then
      fail "$where ($to); core files include foundation and core headers only"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
done < <(find src/cpp $inc -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sort)

if [ "$failures" -gt 0 ]; then
  echo "layer check: $failures include(s) break the layers" >&2
  exit 1
fi
echo "layer check: includes follow the layers"
