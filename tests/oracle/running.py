#!/usr/bin/python3
"""Reference for the differentiator and the accumulators.

usage: running.py x mode [lambda]
mode "diff": first difference with a zero before the first sample (numpy.diff);
mode "cumsum": running sum (numpy.cumsum);
mode "leaky": s(n) = lambda*s(n-1) + x(n), y(n) = (1-lambda)*s(n) (scipy.signal.lfilter).
"""
import sys

import numpy as np
from scipy import signal


def main():
    x = np.asarray(np.loadtxt(sys.argv[1], ndmin=1), dtype=np.float64)
    mode = sys.argv[2]
    if mode == "diff":
        y = np.diff(np.concatenate([[0.0], x]))
    elif mode == "cumsum":
        y = np.cumsum(x)
    elif mode == "leaky":
        lam = float(sys.argv[3])
        y = (1.0 - lam) * signal.lfilter([1.0], [1.0, -lam], x)
    else:
        sys.exit("unknown mode " + mode)
    print(" ".join("%.17g" % v for v in y))


main()
