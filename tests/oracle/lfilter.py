#!/usr/bin/python3
"""Reference for the FIR and IIR blocks: scipy.signal.lfilter on complex data.

usage: lfilter.py x_re x_im b_re b_im a_re a_im [n0 M L]
Every argument before the optional integers is a file with one number per line; an empty a
file means a = [1]. n0, M and L select every M-th numerator coefficient from n0 and stretch the
result by L (L-1 zeros between taps) before filtering. Prints re im pairs of the output.
"""
import sys

import numpy as np
from scipy import signal


def load(path):
    data = np.loadtxt(path, ndmin=1) if open(path).read().strip() else np.zeros(0)
    return np.asarray(data, dtype=np.float64)


def main():
    x = load(sys.argv[1]) + 1j * load(sys.argv[2])
    b = load(sys.argv[3]) + 1j * load(sys.argv[4])
    a = load(sys.argv[5]) + 1j * load(sys.argv[6])
    if len(a) == 0:
        a = np.ones(1, dtype=complex)
    if len(sys.argv) > 7:
        n0, m, l = (int(v) for v in sys.argv[7:10])
        b = b[n0::m]
        stretched = np.zeros((len(b) - 1) * l + 1, dtype=complex)
        stretched[::l] = b
        b = stretched
    y = signal.lfilter(b, a, x)
    print(" ".join("%.17g %.17g" % (v.real, v.imag) for v in y))


main()
