#!/usr/bin/env bash
# Builds the consumer program against an installed Sgl through pkg-config alone (no CMake) and
# runs it. Usage: build_with_pkg_config.sh PREFIX OUTDIR   (PREFIX as given to cmake --install)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
out=$2
pc=$(find "$prefix" -name sgl.pc -path '*/pkgconfig/*' | head -n 1)
[ -n "$pc" ] || { echo "no sgl.pc under $prefix" >&2; exit 1; }
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
for option in -ffp-contract=off -mno-fma; do
  pkg-config --cflags sgl | grep -q -- "$option" || { echo "sgl.pc lacks $option" >&2; exit 1; }
done
mkdir -p "$out"
# The flags in the order a client writes them: sources, then Cflags and Libs.
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Wextra -Werror "$here/main.cpp" \
  -DSGL_PACKAGE_VERSION="\"$(pkg-config --modversion sgl)\"" \
  $(pkg-config --cflags --libs sgl) -o "$out/sgl_consumer_pc"
"$out/sgl_consumer_pc"
