#!/usr/bin/python3
"""Reads the four raw float files of the pulse detector and measures, per pulse, what it found.

args: DIR RATE mode...
  detector RATE IN_RATE LENGTH START:HZ:BAND...   (BAND may be written "band3")
      RATE is the detector's rate, IN_RATE the wave's, LENGTH the pulse length in wave samples.
      result: [samples in test.out, test_ind.out, test_max.out, test_puls.out,
               then per pulse: share of window samples whose band is BAND,
                               median phase step in Hz, peak frequency of test.out in Hz]
  tone RATE
      result: [samples in each of the four files, peak frequency of test.out in Hz]
The window of a pulse starts 40 ms after its start (past the filters' rise) and ends with it.
"""
import os

import numpy as np

import oracle_io

NAMES = ("test.out", "test_ind.out", "test_max.out", "test_puls.out")


def peak_hz(x, rate):
    n = 1 << 17
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)), n))
    k = int(np.argmax(spectrum[1:])) + 1
    # Parabolic interpolation on the log magnitude around the peak bin.
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-300)
    shift = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + shift) * rate / n


def compute(inputs, args):
    directory, mode, rate = args[0], args[1], float(args[2])
    files = [np.fromfile(os.path.join(directory, name), dtype="<f4").astype(np.float64) for name in NAMES]
    result = [len(f) for f in files]
    signal, ind, _, puls = files
    if mode == "tone":
        return result + [peak_hz(signal, rate)]
    in_rate, length = float(args[3]), float(args[4])
    for spec in args[5:]:
        start, hz, band = spec.split(":")
        first = int(np.ceil((float(start) / in_rate + 0.04) * rate))
        last = int(np.floor((float(start) + length) / in_rate * rate))
        window = slice(first, last)
        result.append(float(np.mean(ind[window] == float(band.replace("band", "")))))
        result.append(float(np.median(puls[window])) * rate / (2 * np.pi))
        result.append(peak_hz(signal[window], rate))
    return result


if __name__ == "__main__":
    oracle_io.main(compute)
