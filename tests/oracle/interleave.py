#!/usr/bin/python3
"""Reference for multiplexing, demultiplexing and holding between clocks.

usage: interleave.py x mode n [width]
x holds frames of n channels (each channel `width` values wide: 1 real, 2 complex), one frame
after the other (for "hold", "zeros" and "delay": frames of `width` values).
mode "mux": the channels of each frame one after the other (row-major ravel of the frames).
mode "demux": x is one stream of width-wide samples; prints channel k (k = 0 .. n-1) as the
    samples k, k+n, k+2n, ... (numpy slicing), channel after channel.
mode "hold": each frame repeated n times (numpy.repeat).
mode "zeros": each frame followed by n-1 frames of zeros.
mode "delay": every channel delayed by n samples, zeros shifted in (slicing).
usage: interleave.py x act gate n
    the frames of x (n values each) whose act value is positive (boolean indexing).
"""
import sys

import numpy as np


def main():
    x = np.asarray(np.loadtxt(sys.argv[1], ndmin=1), dtype=np.float64)
    if sys.argv[3] == "gate":
        act = np.asarray(np.loadtxt(sys.argv[2], ndmin=1), dtype=np.float64)
        y = x.reshape(-1, int(sys.argv[4]))[act > 0].ravel()
        print(" ".join("%.17g" % v for v in y))
        return
    mode = sys.argv[2]
    n = int(sys.argv[3])
    width = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    if mode == "mux":
        y = x.reshape(-1, n * width).ravel()
    elif mode == "demux":
        samples = x.reshape(-1, width)
        y = np.concatenate([samples[k::n].ravel() for k in range(n)])
    elif mode == "hold":
        y = np.repeat(x.reshape(-1, width), n, axis=0).ravel()
    elif mode == "zeros":
        frames = x.reshape(-1, width)
        out = np.zeros((frames.shape[0] * n, width))
        out[::n] = frames
        y = out.ravel()
    elif mode == "delay":
        frames = x.reshape(-1, width)
        y = np.concatenate([np.zeros((n, width)), frames])[: frames.shape[0]].ravel()
    else:
        sys.exit("unknown mode " + mode)
    print(" ".join("%.17g" % v for v in y))


main()
