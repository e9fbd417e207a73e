#!/usr/bin/python3
"""Reference transforms from numpy.fft.

usage: fft.py RE_FILE IM_FILE MODE
MODE: fft, ifft, fftshift (fft with the zero-frequency bin moved to the middle by
numpy.fft.fftshift). Prints re im pairs.
"""
import sys

import numpy as np


def load(path):
    text = open(path).read().strip()
    return np.asarray(np.loadtxt(path, ndmin=1) if text else np.zeros(0), dtype=np.float64)


def main():
    x = load(sys.argv[1]) + 1j * load(sys.argv[2])
    mode = sys.argv[3]
    if mode == "fft":
        y = np.fft.fft(x)
    elif mode == "ifft":
        y = np.fft.ifft(x)
    elif mode == "fftshift":
        y = np.fft.fftshift(np.fft.fft(x))
    else:
        raise SystemExit("unknown mode " + mode)
    print(" ".join("%r %r" % (float(v.real), float(v.imag)) for v in y))


main()
