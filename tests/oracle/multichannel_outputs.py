#!/usr/bin/python3
"""The multichannel demodulator's input and raw float outputs, read with Python's wave module
and NumPy.

args: wave PATH LOW HIGH
    channels, sample width, rate, frames, peak |x| (full scale 1.0 = 32768), the share of the
    energy between LOW and HIGH Hz, the frequency of the strongest spectral line.
args: frames PATH CHANNELS
    frames of a raw little-endian float32 file of CHANNELS channels (-1 when its size is not a
    whole number of frames), then 1 when every value is finite, else 0.
args: input WAVE RAW
    frames of WAVE, the largest |raw - sample/32768| over them, the largest |raw| after them
    (the source's zeros), the frames of RAW (one channel).
args: pilot PATH RATE FIRST LAST
    mean frequency in Hz of the unit phasor stored in PATH (two channels) from frame FIRST to
    LAST: the mean phase step times RATE / 2 pi.
args: decisions PATH
    1 where the real part of a frame of PATH (two channels) is above 0, else 0.
"""
import os
import wave

import numpy as np

import oracle_io


def read_wave(path):
    with wave.open(path, "rb") as r:
        params = (r.getnchannels(), r.getsampwidth(), r.getframerate(), r.getnframes())
        data = r.readframes(params[3])
    return params, np.frombuffer(data, dtype="<i2").astype(np.float64)


def raw(path, channels):
    return np.fromfile(path, dtype="<f4").astype(np.float64).reshape(-1, channels)


def compute(inputs, args):
    mode = args[0]
    if mode == "wave":
        (channels, width, rate, frames), x = read_wave(args[1])
        x = x / 32768.0
        spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
        f = np.fft.rfftfreq(len(x), 1.0 / rate)
        band = (f >= float(args[2])) & (f <= float(args[3]))
        share = spectrum[band].sum() / spectrum.sum()
        return [channels, width, rate, frames, np.max(np.abs(x)), share, f[int(np.argmax(spectrum))]]
    if mode == "frames":
        channels = int(args[2])
        size = os.path.getsize(args[1])
        if size % (4 * channels):
            return [-1, 0]
        values = raw(args[1], channels)
        return [len(values), 1 if np.all(np.isfinite(values)) else 0]
    if mode == "input":
        _, x = read_wave(args[1])
        y = raw(args[2], 1)[:, 0]
        n = len(x)
        head = np.max(np.abs(y[:n] - x / 32768.0)) if n <= len(y) else np.inf
        tail = np.max(np.abs(y[n:])) if len(y) > n else 0.0
        return [n, head, tail, len(y)]
    if mode == "pilot":
        z = raw(args[1], 2)
        z = z[int(args[3]):int(args[4]), 0] + 1j * z[int(args[3]):int(args[4]), 1]
        steps = np.angle(z[1:] * np.conj(z[:-1]))
        return [np.mean(steps) * float(args[2]) / (2 * np.pi)]
    if mode == "decisions":
        return (raw(args[1], 2)[:, 0] > 0).astype(np.float64)
    raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    oracle_io.main(compute)
