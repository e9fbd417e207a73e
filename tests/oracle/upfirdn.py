#!/usr/bin/python3
"""Reference for the L/M sampling-rate converter: scipy.signal.upfirdn on complex data.

usage: upfirdn.py x_re x_im h_re h_im L M
Upsamples by L, filters with h, keeps every M-th sample, and prints the first ceil(n*L/M)
samples (n = number of inputs) as re im pairs: exactly the outputs the converter produces for
n inputs (upfirdn itself returns the full convolution tail as well).
"""
import sys

import numpy as np
from scipy import signal


def load(path):
    return np.asarray(np.loadtxt(path, ndmin=1), dtype=np.float64)


def main():
    x = load(sys.argv[1]) + 1j * load(sys.argv[2])
    h = load(sys.argv[3]) + 1j * load(sys.argv[4])
    up, down = int(sys.argv[5]), int(sys.argv[6])
    y = signal.upfirdn(h, x, up=up, down=down)
    count = -(-len(x) * up // down)
    y = np.concatenate([y, np.zeros(max(0, count - len(y)), dtype=complex)])[:count]
    print(" ".join("%.17g %.17g" % (v.real, v.imag) for v in y))


main()
