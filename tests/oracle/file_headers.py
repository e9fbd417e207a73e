#!/usr/bin/python3
"""Headers of .flt and .coef files unpacked with Python's struct module.

args <path> flt:  version, sample-type code, channels, rate, bytes after the header
args <path> coef: version, rate (0 for version 0), dimension, sample-type value, vectors,
                  then per vector its length followed by its float32 numbers (ST_float only)
"""
import struct

import oracle_io


def compute(inputs, args):
    path, kind = args[0], args[1]
    data = open(path, "rb").read()
    if kind == "flt":
        version, code, channels, rate = struct.unpack_from("<BHBI", data, 0)
        return [version, code, channels, rate, len(data) - 8]
    if kind != "coef":
        raise ValueError("kind " + kind)
    version = data[0]
    offset, rate = 1, 0
    if version == 1:
        (rate,) = struct.unpack_from("<I", data, 1)
        offset = 5
    dim, stype, vectors = struct.unpack_from("<BBB", data, offset)
    offset += 3
    result = [version, rate, dim, stype, vectors]
    for _ in range(vectors):
        (length,) = struct.unpack_from("<H", data, offset)
        offset += 2
        values = struct.unpack_from("<%df" % (length * dim), data, offset)
        offset += 4 * length * dim
        result.append(length)
        result.extend(values)
    if offset != len(data):
        raise ValueError("%d bytes after the vectors" % (len(data) - offset))
    return result


if __name__ == "__main__":
    oracle_io.main(compute)
