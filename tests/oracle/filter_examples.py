#!/usr/bin/python3
"""Independent checks of the coefficient-file filter examples: files read with struct, wave and
NumPy, the filters applied with scipy.signal.lfilter in double precision.

args, by mode:
  header PATH
      .flt header: [version, sample-type code, channels, rate, payload bytes]
  coef PATH
      [version, rate (-1 for version 0), dimension, type code, vectors, then per vector its
       entry count and its numbers]
  ifir SHAPING REJECTION INPUT_WAV OUT_FLT OUT_WAV
      the shaping filter stretched by the first value of the shaping file's second vector, in
      cascade with the rejection filter, on the wave input decoded as s / 32768:
      [frames of OUT_FLT, its rate, frames of OUT_WAV, its channels, its width, its rate,
       largest |reference|, largest float error, largest 16-bit code error (against
       trunc(32768 y) clipped), reference energy beyond the output]
  raw PATH
      headerless little-endian floats: [count, largest |value|, RMS]
  complex COEF INPUT_FLT OUT_FLT CYCLES
      the complex filter on the complex input's frames: [frames of OUT_FLT, its channels, its
       rate, largest error, amplitudes of the tones at +CYCLES and -CYCLES in the input, then
       in the output past the filter's length]
"""
import struct
import wave

import numpy as np
from scipy import signal

import oracle_io


def read_flt(path):
    data = open(path, "rb").read()
    version, code, channels, rate = struct.unpack("<BHBI", data[:8])
    return version, code, channels, rate, data[8:]


def read_coef(path):
    data = open(path, "rb").read()
    version = data[0]
    at = 1
    rate = -1
    if version == 1:
        rate = struct.unpack_from("<I", data, 1)[0]
        at = 5
    dim, kind, count = data[at], data[at + 1], data[at + 2]
    at += 3
    if kind != 1:
        raise ValueError("only ST_float coefficient files are read here")
    vectors = []
    for _ in range(count):
        length = struct.unpack_from("<H", data, at)[0]
        at += 2
        numbers = np.array(struct.unpack_from("<%df" % (length * dim), data, at), dtype=np.float64)
        at += 4 * length * dim
        vectors.append((length, numbers))
    if at != len(data):
        raise ValueError("%d bytes after the last vector" % (len(data) - at))
    return version, rate, dim, kind, vectors


def read_wave(path):
    with wave.open(path, "rb") as w:
        params = (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())
        codes = np.frombuffer(w.readframes(params[3]), dtype="<i2").astype(np.float64)
    return params, codes


def header(args):
    version, code, channels, rate, payload = read_flt(args[0])
    return [version, code, channels, rate, len(payload)]


def coef(args):
    version, rate, dim, kind, vectors = read_coef(args[0])
    out = [version, rate, dim, kind, len(vectors)]
    for length, numbers in vectors:
        out.append(length)
        out.extend(numbers)
    return out


def ifir(args):
    _, _, _, _, shaping = read_coef(args[0])
    _, _, _, _, rejection = read_coef(args[1])
    h_sh, factor = shaping[0][1], int(shaping[1][1][0])
    stretched = np.zeros((len(h_sh) - 1) * factor + 1)
    stretched[::factor] = h_sh
    _, codes = read_wave(args[2])
    x = codes / 32768.0
    _, _, channels, flt_rate, payload = read_flt(args[3])
    if channels != 1:
        raise ValueError("channels %d" % channels)
    y = np.frombuffer(payload, dtype="<f4").astype(np.float64)
    (w_channels, w_width, w_rate, w_frames), w_codes = read_wave(args[4])
    # The run goes on past the input with zeros.
    padded = np.concatenate((x, np.zeros(max(0, len(y) - len(x)))))
    ref = signal.lfilter(rejection[0][1], [1.0], signal.lfilter(stretched, [1.0], padded))
    n = min(len(y), len(ref))
    float_error = float(np.max(np.abs(y[:n] - ref[:n]))) if n else 0.0
    m = min(len(w_codes), n)
    expected_codes = np.clip(np.trunc(32768.0 * ref[:m]), -32768, 32767)
    code_error = float(np.max(np.abs(w_codes[:m] - expected_codes))) if m else 0.0
    tail = float(np.sum(ref[n:] ** 2))
    return [len(y), flt_rate, w_frames, w_channels, w_width, w_rate, float(np.max(np.abs(ref))), float_error,
            code_error, tail]


def raw(args):
    values = np.fromfile(args[0], dtype="<f4").astype(np.float64)
    if len(values) == 0:
        return [0, 0.0, 0.0]
    return [len(values), float(np.max(np.abs(values))), float(np.sqrt(np.mean(values * values)))]


def tone(z, cycles):
    n = np.arange(len(z))
    return float(np.abs(np.mean(z * np.exp(-2j * np.pi * cycles * n))))


def complex_filter(args):
    _, _, dim, _, vectors = read_coef(args[0])
    if dim != 2:
        raise ValueError("dimension %d" % dim)
    h = vectors[0][1][0::2] + 1j * vectors[0][1][1::2]
    _, _, _, _, payload = read_flt(args[1])
    frames_in = np.frombuffer(payload, dtype="<f4").astype(np.float64).reshape(-1, 2)
    x = frames_in[:, 0] + 1j * frames_in[:, 1]
    _, _, channels, rate, out_payload = read_flt(args[2])
    frames_out = np.frombuffer(out_payload, dtype="<f4").astype(np.float64).reshape(-1, channels)
    y = frames_out[:, 0] + 1j * frames_out[:, 1]
    padded = np.concatenate((x, np.zeros(max(0, len(y) - len(x)))))[:len(y)]
    ref = signal.lfilter(h, [1.0], padded)
    cycles = float(args[3])
    # Whole periods of both tones (0.2 cycles: 5 samples) once the filter is full.
    settled = y[5 * -(-len(h) // 5):]
    return [len(y), channels, rate, float(np.max(np.abs(y - ref))), tone(x, cycles), tone(x, -cycles),
            tone(settled, cycles), tone(settled, -cycles)]


MODES = {"header": header, "coef": coef, "ifir": ifir, "raw": raw, "complex": complex_filter}


def compute(inputs, args):
    return MODES[args[0]](args[1:])


if __name__ == "__main__":
    oracle_io.main(compute)
