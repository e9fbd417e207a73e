#!/usr/bin/python3
"""Reference for the L/M sampling-rate converter: scipy.signal.upfirdn on complex data.

inputs: x_re, x_im, h_re, h_im.  args: L M
Upsamples by L, filters with h, keeps every M-th sample, and returns the first ceil(n*L/M)
samples (n = number of inputs) as re im pairs: exactly the outputs the converter produces for
n inputs (upfirdn itself returns the full convolution tail as well).
"""
import numpy as np
from scipy import signal

import oracle_io


def compute(inputs, args):
    x = inputs[0] + 1j * inputs[1]
    h = inputs[2] + 1j * inputs[3]
    up, down = int(args[0]), int(args[1])
    y = signal.upfirdn(h, x, up=up, down=down)
    count = -(-len(x) * up // down)
    y = np.concatenate([y, np.zeros(max(0, count - len(y)), dtype=complex)])[:count]
    return [part for v in y for part in (v.real, v.imag)]


if __name__ == "__main__":
    oracle_io.main(compute)
