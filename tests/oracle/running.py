#!/usr/bin/python3
"""Reference for the differentiator and the accumulators.

inputs: x.  args: MODE [lambda]
mode "diff": first difference with a zero before the first sample (numpy.diff);
mode "cumsum": running sum (numpy.cumsum);
mode "leaky": s(n) = lambda*s(n-1) + x(n), y(n) = (1-lambda)*s(n) (scipy.signal.lfilter).
"""
import numpy as np
from scipy import signal

import oracle_io


def compute(inputs, args):
    x = inputs[0]
    mode = args[0]
    if mode == "diff":
        return np.diff(np.concatenate([[0.0], x]))
    if mode == "cumsum":
        return np.cumsum(x)
    if mode == "leaky":
        lam = float(args[1])
        return (1.0 - lam) * signal.lfilter([1.0], [1.0, -lam], x)
    raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    oracle_io.main(compute)
