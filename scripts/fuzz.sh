#!/usr/bin/env bash
# Fuzzes the sample-file and coefficient-file parsers with libFuzzer (clang,
# -fsanitize=fuzzer,address,undefined) for a fixed time, starting from a small seed corpus made
# here. Exits non-zero on any finding. Usage: scripts/fuzz.sh [seconds, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"
mkdir -p "$build/corpus" "$build/findings"

# The library and the target, built by clang with coverage instrumentation and the sanitizers.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DSGL_BUILD_TESTS=OFF -DSGL_BUILD_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"${SGL_JOBS:-$(nproc)}" --target fuzz_parsers
fuzzer="$build/tests/fuzz/fuzz_parsers"

# Seeds: one valid file per parser, the first byte choosing it (see fuzz_parsers.cpp).
rm -f "$build"/corpus/*
/usr/bin/python3 - "$build/corpus" <<'PY'
import struct, sys
out = sys.argv[1]
def wav(channels, bits, frames, extra=b""):
    data = bytes((i * 37) & 0xFF for i in range(frames * channels * bits // 8))
    fmt = struct.pack("<HHIIHH", 1, channels, 8000, 8000 * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body
seeds = {
    "wav16": b"\x00" + wav(2, 16, 40),
    "wav8_list": b"\x00" + wav(1, 8, 33, b"LIST" + struct.pack("<I", 3) + b"abc\x00"),
    "flt": b"\x01" + bytes([0, 0, 0, 2]) + struct.pack("<I", 16000) + struct.pack("<8f", *range(8)),
    "tape": b"\x02" + struct.pack("<I", 1384) + bytes(1384) + struct.pack("<8h", *range(8)),
    "raw": b"\x03" + bytes(range(64)),
    "coef0": b"\x04" + bytes([0, 1, 1, 2]) + struct.pack("<H3f", 3, 1, 2, 3) + struct.pack("<H2f", 2, 4, 5),
    "coef1": b"\x04" + bytes([1]) + struct.pack("<I", 48000) + bytes([2, 9, 1]) + struct.pack("<H4d", 2, 1, 2, 3, 4),
    "wave": b"\x05" + wav(1, 16, 20),
}
# In the layout the file sink writes: 44-byte header, odd data followed by its pad byte (counted
# in the RIFF size only), a header-only file, 32-bit data under format tag 1, a .flt header whose
# type code the header cannot name.
def sink_wav(channels, bits, frames):
    data = bytes((i * 53) & 0xFF for i in range(frames * channels * bits // 8))
    pad = b"\x00" if len(data) % 2 else b""
    fmt = struct.pack("<HHIIHH", 1, channels, 8000, 8000 * channels * bits // 8, channels * bits // 8, bits)
    return (b"RIFF" + struct.pack("<I", 36 + len(data) + len(pad)) + b"WAVEfmt " + struct.pack("<I", 16) + fmt +
            b"data" + struct.pack("<I", len(data)) + data + pad)
seeds.update({
    "sink_wav8_odd": b"\x00" + sink_wav(1, 8, 5),
    "sink_wave8_odd": b"\x05" + sink_wav(1, 8, 5),
    "sink_wav_empty": b"\x00" + sink_wav(2, 16, 0),
    "sink_wav32": b"\x00" + sink_wav(2, 32, 6),
    "sink_flt_ffff": b"\x01" + bytes([0, 0xFF, 0xFF, 1]) + struct.pack("<I", 8000) + bytes([0x31, 0x30] * 8),
})
for name, blob in seeds.items():
    open(f"{out}/{name}", "wb").write(blob)
PY

cd "$build/findings"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$build/corpus"
echo "== fuzzing found nothing in ${seconds} s =="
