#!/usr/bin/python3
"""Reference transforms from numpy.fft.

inputs: re, im.  args: MODE
MODE: fft, ifft, fftshift (fft with the zero-frequency bin moved to the middle by
numpy.fft.fftshift). Returns re im pairs.
"""
import numpy as np

import oracle_io


def compute(inputs, args):
    x = inputs[0] + 1j * inputs[1]
    mode = args[0]
    if mode == "fft":
        y = np.fft.fft(x)
    elif mode == "ifft":
        y = np.fft.ifft(x)
    elif mode == "fftshift":
        y = np.fft.fftshift(np.fft.fft(x))
    else:
        raise SystemExit("unknown mode " + mode)
    return [part for v in y for part in (v.real, v.imag)]


if __name__ == "__main__":
    oracle_io.main(compute)
