#!/usr/bin/python3
"""Runs the Python example of docs/formats.md on a file the library wrote.

args: the page, the reader (flt, wav, raw, coef), the file. Returns the rate (Fp for .coef),
the number of columns (vectors for .coef), then the values in file order (for .coef the
vectors one after another, real and imaginary parts in turn for a complex file).
"""
import re

import numpy as np


def compute(inputs, args):
    page, reader, path = args
    code = re.search(r'```python\n(.*?)```', open(page).read(), re.S).group(1)
    names = {}
    exec(code, names)
    if reader == 'coef':
        vectors, fp = names['read_coef'](path)
        values = []
        for v in vectors:
            if np.iscomplexobj(v):
                values += [x for pair in zip(v.real, v.imag) for x in pair]
            else:
                values += list(v)
        return [fp, len(vectors)] + values
    if reader == 'raw':
        frames, rate = names['read_raw'](path, '<f4', 2), 0
    else:
        frames, rate = names['read_' + reader](path)
    return [rate, frames.shape[1]] + list(frames.reshape(-1))


if __name__ == '__main__':
    import oracle_io
    oracle_io.main(compute)
