#!/usr/bin/python3
"""Reference windows from scipy.signal.windows (symmetric forms).

args: ITEM...   with ITEM = NAME:SIZE or Gauss:SIZE:SIGMA
Returns the windows of all items one after another.
The cosine-sum windows use general_cosine with the library's coefficients, since several of
scipy's named windows use other coefficient sets; the rest are scipy's own windows.
"""
import numpy as np
from scipy.signal import windows

import oracle_io

COSINE = {
    "Blackman": [0.42, 0.5, 0.08],
    "Hann": [0.5, 0.5],
    "Nuttall": [0.355768, 0.487396, 0.144232, 0.012604],
    "Blackman_Harris": [0.35875, 0.48829, 0.14128, 0.01168],
    "Blackman_Nuttall": [0.3635819, 0.4891775, 0.1365995, 0.0106411],
    "Flat_top": [1.0, 1.93, 1.29, 0.388, 0.032],
}


def window(item):
    parts = item.split(":")
    name, size = parts[0], int(parts[1])
    if name in COSINE:
        w = windows.general_cosine(size, COSINE[name], sym=True)
    elif name == "Hamming":
        w = windows.general_hamming(size, 0.53836, sym=True)
    elif name == "Rectangular":
        w = windows.boxcar(size)
    elif name == "Bartlett":
        w = windows.bartlett(size, sym=True)
    elif name == "Triangular":
        w = windows.triang(size, sym=True)
    elif name == "Bartlett_Hann":
        w = windows.barthann(size, sym=True)
    elif name == "Gauss":
        sigma = float(parts[2])
        w = windows.gaussian(size, std=(size - 1) * sigma / 2, sym=True)
    else:
        raise SystemExit("unknown window " + name)
    return np.asarray(w, dtype=np.float64)


def compute(inputs, args):
    return [v for item in args for v in window(item)]


if __name__ == "__main__":
    oracle_io.main(compute)
