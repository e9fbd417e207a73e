#!/usr/bin/python3
"""The QPSK modulator's output files read with Python's wave and struct modules and NumPy.

args, by mode:
  wav PATH LO HI
      -> channels, sample width, rate, frames, RMS of channel 0 (full scale 1.0), and the
         share of its energy between LO and HI Hz.
  flt PATH RATE LO HI
      -> version, sample-type code, channels, header rate, frames, RMS, and the share of the
         energy with |f| between LO and HI Hz at RATE (two channels taken as re, im; one
         channel as a real signal).
  coef PATH RUN_RATE PASS STOP
      -> version, rate, dimension, sample type, vectors, taps of vector 0, its gain at 0 Hz,
         the least and the largest gain up to PASS Hz and the largest from STOP Hz on, with the
         taps running at RUN_RATE. Version 1, real float vectors only.
  symbols PATH BITS SAMPLES_PER_SYMBOL DELAY
      -> symbols, symbol errors against the bytes of BITS, symbols after the end of BITS,
         errors among those against symbol 0, worst distance from the ideal point.
         A two-channel .flt of baseband QPSK_A (1, j, -j, -1 by symbol number), sampled at
         DELAY + k * SAMPLES_PER_SYMBOL; a symbol number is first bit + 2 * second bit, bits of
         a byte taken most significant first.
"""
import struct
import wave

import numpy as np

import oracle_io

POINTS = np.array([1.0, 1.0j, -1.0j, -1.0])


def read_flt(path):
    data = open(path, "rb").read()
    version, sample_type, channels, rate = struct.unpack("<BHBI", data[:8])
    frames = np.frombuffer(data[8:], dtype="<f4").astype(np.float64)
    if channels == 0 or len(frames) % channels:
        raise ValueError("%d floats for %d channels" % (len(frames), channels))
    return version, sample_type, channels, rate, frames.reshape(-1, channels)


def band_share(x, rate, lo, hi):
    spectrum = np.abs(np.fft.fft(x)) ** 2
    f = np.abs(np.fft.fftfreq(len(x), 1.0 / rate))
    total = float(np.sum(spectrum))
    return float(np.sum(spectrum[(f >= lo) & (f <= hi)])) / total if total > 0 else 0.0


def rms(x):
    return float(np.sqrt(np.mean(np.abs(x) ** 2))) if len(x) else 0.0


def compute(inputs, args):
    mode = args[0]
    if mode == "wav":
        path, lo, hi = args[1], float(args[2]), float(args[3])
        with wave.open(path, "rb") as r:
            channels, width, rate, frames = r.getnchannels(), r.getsampwidth(), r.getframerate(), r.getnframes()
            data = r.readframes(frames)
        x = np.frombuffer(data, dtype="<i2").astype(np.float64).reshape(-1, channels)[:, 0] / 32767.0
        return [channels, width, rate, frames, rms(x), band_share(x, rate, lo, hi)]
    if mode == "flt":
        path, rate, lo, hi = args[1], float(args[2]), float(args[3]), float(args[4])
        version, sample_type, channels, header_rate, x = read_flt(path)
        signal = x[:, 0] + 1j * x[:, 1] if channels == 2 else x[:, 0]
        return [version, sample_type, channels, header_rate, len(x), rms(signal),
                band_share(signal, rate, lo, hi)]
    if mode == "coef":
        path, run_rate, pass_hz, stop_hz = args[1], float(args[2]), float(args[3]), float(args[4])
        data = open(path, "rb").read()
        version, rate, dim, sample_type, vectors = struct.unpack("<BIBBB", data[:8])
        if version != 1 or dim != 1 or sample_type != 1:
            raise ValueError("version %d, dimension %d, type %d" % (version, dim, sample_type))
        (length,) = struct.unpack("<H", data[8:10])
        h = np.array(struct.unpack("<%df" % length, data[10:10 + 4 * length]))
        f = np.linspace(0.0, run_rate / 2, 4097)
        gain = np.abs(np.exp(-2j * np.pi * np.outer(f / run_rate, np.arange(length))) @ h)
        return [version, rate, dim, sample_type, vectors, length, float(np.sum(h)),
                float(np.min(gain[f <= pass_hz])), float(np.max(gain[f <= pass_hz])),
                float(np.max(gain[f >= stop_hz]))]
    if mode == "symbols":
        path, bits_path, step, delay = args[1], args[2], int(args[3]), int(args[4])
        _, _, channels, _, x = read_flt(path)
        if channels != 2:
            raise ValueError("baseband needs two channels, not %d" % channels)
        z = (x[:, 0] + 1j * x[:, 1])[delay::step]
        bits = np.unpackbits(np.frombuffer(open(bits_path, "rb").read(), dtype=np.uint8))
        sent = (bits[0::2] + 2 * bits[1::2]).astype(int)
        expected = np.zeros(len(z), dtype=int)
        data = min(len(sent), len(z))
        expected[:data] = sent[:data]
        decided = np.argmin(np.abs(z[:, None] - POINTS[None, :]), axis=1)
        wrong = decided != expected
        return [len(z), int(np.sum(wrong[:data])), len(z) - data, int(np.sum(wrong[data:])),
                float(np.max(np.abs(z - POINTS[expected]))) if len(z) else 0.0]
    raise ValueError("unknown mode " + mode)


if __name__ == "__main__":
    oracle_io.main(compute)
