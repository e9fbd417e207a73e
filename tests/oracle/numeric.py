#!/usr/bin/python3
"""Small numeric references.

inputs X, args sinc:            numpy.sinc of every value
inputs A B, args solve:         numpy.linalg.solve; A row-major, size from B
inputs X, args erfc:            scipy.special.erfc of every value
"""
import numpy as np
from scipy import special

import oracle_io


def compute(inputs, args):
    mode = args[-1]
    if mode == "sinc":
        return np.sinc(inputs[0])
    if mode == "erfc":
        return special.erfc(inputs[0])
    if mode == "solve":
        b = inputs[1]
        a = inputs[0].reshape(len(b), len(b))
        return np.linalg.solve(a, b)
    raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    oracle_io.main(compute)
