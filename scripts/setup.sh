#!/usr/bin/env bash
# Installs what building, testing and benchmarking the library needs on Debian 12.
# Works as root or, for other users, through sudo. Does nothing when everything is present.
# --peers adds the libraries that scripts/bench.sh --peers compares with (nothing else needs them).
set -euo pipefail

packages=(cmake g++ make git libgtest-dev libasound2-dev python3 python3-numpy python3-scipy sox graphviz clang clang-format libclang-rt-14-dev)
packages+=(python3-matplotlib pkg-config)  # scripts/plot.py; the pkg-config consumer test
if [ "${1:-}" = "--peers" ]; then
  packages+=(libliquid-dev gnuradio libfftw3-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
