#!/usr/bin/python3
"""Header and content of a 16-bit .wav file read with Python's standard wave module.

args <path> <peaks>: channels, sample width, rate, frame count, RMS of the first channel
(full scale 1.0), then the frequencies in Hz of its <peaks> strongest spectral peaks, ascending.
"""
import wave

import numpy as np

import oracle_io


def compute(inputs, args):
    path, peaks = args[0], int(args[1])
    with wave.open(path, "rb") as r:
        channels, width, rate, frames = r.getnchannels(), r.getsampwidth(), r.getframerate(), r.getnframes()
        data = r.readframes(frames)
    x = np.frombuffer(data, dtype="<i2").astype(np.float64).reshape(-1, channels)[:, 0] / 32767.0
    rms = float(np.sqrt(np.mean(x * x))) if len(x) else 0.0
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    found = []
    for _ in range(peaks):
        k = int(np.argmax(spectrum))
        found.append(k * rate / len(x))
        spectrum[max(0, k - 20):k + 21] = 0.0
    return [channels, width, rate, frames, rms] + sorted(found)


if __name__ == "__main__":
    oracle_io.main(compute)
