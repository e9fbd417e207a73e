#!/usr/bin/python3
"""Reference for multiplexing, demultiplexing, holding between clocks, delays and gating.

inputs: x.  args: MODE n [width]
x holds frames of n channels (each channel `width` values wide: 1 real, 2 complex), one frame
after the other (for "hold", "zeros" and "delay": frames of `width` values).
mode "mux": the channels of each frame one after the other (row-major ravel of the frames).
mode "demux": x is one stream of width-wide samples; gives channel k (k = 0 .. n-1) as the
    samples k, k+n, k+2n, ... (numpy slicing), channel after channel.
mode "hold": each frame repeated n times (numpy.repeat).
mode "zeros": each frame followed by n-1 frames of zeros.
mode "delay": every channel delayed by n samples, zeros shifted in (slicing).
inputs: x, act.  args: gate n
    the frames of x (n values each) whose act value is positive (boolean indexing).
"""
import numpy as np

import oracle_io


def compute(inputs, args):
    x = inputs[0]
    mode = args[0]
    n = int(args[1])
    if mode == "gate":
        return x.reshape(-1, n)[inputs[1] > 0].ravel()
    width = int(args[2]) if len(args) > 2 else 1
    if mode == "mux":
        return x.reshape(-1, n * width).ravel()
    if mode == "demux":
        samples = x.reshape(-1, width)
        return np.concatenate([samples[k::n].ravel() for k in range(n)])
    if mode == "hold":
        return np.repeat(x.reshape(-1, width), n, axis=0).ravel()
    if mode == "zeros":
        frames = x.reshape(-1, width)
        out = np.zeros((frames.shape[0] * n, width))
        out[::n] = frames
        return out.ravel()
    if mode == "delay":
        frames = x.reshape(-1, width)
        return np.concatenate([np.zeros((n, width)), frames])[: frames.shape[0]].ravel()
    raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    oracle_io.main(compute)
