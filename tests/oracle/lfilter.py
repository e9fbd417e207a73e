#!/usr/bin/python3
"""Reference for the FIR and IIR blocks: scipy.signal.lfilter on complex data.

inputs: x_re, x_im, b_re, b_im, a_re, a_im.  args: [n0 M L]
An empty a means a = [1]. n0, M and L select every M-th numerator coefficient from n0 and
stretch the result by L (L-1 zeros between taps) before filtering. Returns re im pairs of the
output.
"""
import numpy as np
from scipy import signal

import oracle_io


def compute(inputs, args):
    x = inputs[0] + 1j * inputs[1]
    b = inputs[2] + 1j * inputs[3]
    a = inputs[4] + 1j * inputs[5]
    if len(a) == 0:
        a = np.ones(1, dtype=complex)
    if args:
        n0, m, l = (int(v) for v in args[:3])
        b = b[n0::m]
        stretched = np.zeros((len(b) - 1) * l + 1, dtype=complex)
        stretched[::l] = b
        b = stretched
    y = signal.lfilter(b, a, x)
    return [part for v in y for part in (v.real, v.imag)]


if __name__ == "__main__":
    oracle_io.main(compute)
