#!/usr/bin/python3
"""Reference for the shift-register source and tester: the plain recurrence on bits.

usage: lfsr.py state_file source taps n
    state_file: stages 1 .. L (0/1). The first L output bits are the stages L, L-1, .., 1;
    after them x[n] = XOR over the taps t of x[n - t]. Prints n bits.
usage: lfsr.py bits_file tester taps
    Prints, per received bit, bit[n] XOR (XOR over the taps t of bit[n - t]), bits before the
    first counting as 0.
taps: comma-separated stage numbers.
"""
import sys

import numpy as np


def main():
    data = np.atleast_1d(np.loadtxt(sys.argv[1])).astype(np.int64)
    taps = [int(t) for t in sys.argv[3].split(",") if t]
    if sys.argv[2] == "source":
        n = int(sys.argv[4])
        L = len(data)
        x = list(data[::-1])
        while len(x) < n:
            k = len(x)
            b = 0
            for t in taps:
                b ^= int(x[k - t])
            x.append(b)
        y = x[:n]
    elif sys.argv[2] == "tester":
        bits = [int(b) for b in data]
        y = []
        for k, b in enumerate(bits):
            p = 0
            for t in taps:
                p ^= bits[k - t] if k - t >= 0 else 0
            y.append(b ^ p)
    else:
        sys.exit("unknown mode")
    print(" ".join(str(int(v)) for v in y))


main()
