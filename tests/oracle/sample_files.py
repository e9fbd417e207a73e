#!/usr/bin/python3
"""Reads a sample file with NumPy (and Python's wave module for .wav) and returns its stored
numbers, not decoded: an independent reader for the files the library's sink writes.

args: PATH CONTAINER TYPE CHANNELS
  CONTAINER  raw | flt | wav
  TYPE       f4 | i1u | i2 | i4 | bit | bit_reversed   (bits come back as 0 / 1, whole bytes)
result: [frames the header declares (-1 for raw and .flt), stored numbers...]
For .flt the header is checked: version 0 and CHANNELS channels.
"""
import wave

import numpy as np

import oracle_io

DTYPES = {"f4": "<f4", "i1u": "u1", "i2": "<i2", "i4": "<i4"}


def compute(inputs, args):
    path, container, kind, channels = args[0], args[1], args[2], int(args[3])
    declared = -1
    if container == "wav":
        with wave.open(path, "rb") as w:
            if w.getnchannels() != channels:
                raise ValueError("channels %d" % w.getnchannels())
            declared = w.getnframes()
            data = w.readframes(declared)
    else:
        data = open(path, "rb").read()
        if container == "flt":
            if data[0] != 0 or data[3] != channels:
                raise ValueError("bad .flt header %r" % data[:8])
            data = data[8:]
    raw = np.frombuffer(data, dtype=np.uint8)
    if kind == "bit":
        values = np.unpackbits(raw, bitorder="big")
    elif kind == "bit_reversed":
        values = np.unpackbits(raw, bitorder="little")
    else:
        values = np.frombuffer(data, dtype=DTYPES[kind])
    return np.concatenate(([declared], values.astype(np.float64)))


if __name__ == "__main__":
    oracle_io.main(compute)
