#!/usr/bin/python3
"""Small numeric references.

usage: numeric.py X_FILE sinc             numpy.sinc of every value
       numeric.py A_FILE B_FILE solve     numpy.linalg.solve; A row-major, size from B
       numeric.py X_FILE erfc             scipy.special.erfc of every value
"""
import sys

import numpy as np
from scipy import special


def load(path):
    text = open(path).read().strip()
    return np.asarray(np.loadtxt(path, ndmin=1) if text else np.zeros(0), dtype=np.float64)


def main():
    mode = sys.argv[-1]
    if mode == "sinc":
        y = np.sinc(load(sys.argv[1]))
    elif mode == "erfc":
        y = special.erfc(load(sys.argv[1]))
    elif mode == "solve":
        b = load(sys.argv[2])
        a = load(sys.argv[1]).reshape(len(b), len(b))
        y = np.linalg.solve(a, b)
    else:
        raise SystemExit("unknown mode " + mode)
    print(" ".join(repr(float(v)) for v in y))


main()
