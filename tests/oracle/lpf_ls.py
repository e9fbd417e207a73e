#!/usr/bin/python3
"""Reference least-squares linear-phase lowpass.

args: N FP FS WS
Minimises the squared passband error on [0, FP] (target 1) plus WS^2 times the squared response
on [FS, 0.5]. Odd N: scipy.signal.firls with band weights 1 and WS^2. Even N (which firls does
not take): the normal equations of the same cost over the half-integer cosines, with the
integrals evaluated numerically by scipy.integrate.quad. Returns the N taps.
"""
import numpy as np
from scipy import integrate, signal

import oracle_io


def even_design(n, fp, fs, ws):
    m = n // 2
    freqs = np.arange(m) + 0.5  # tap pair k contributes 2*h*cos(2 pi (k + 1/2) f)

    def basis(k, f):
        return np.cos(2 * np.pi * freqs[k] * f)

    gram = np.zeros((m, m))
    rhs = np.zeros(m)
    for i in range(m):
        rhs[i] = integrate.quad(lambda f: basis(i, f), 0, fp, epsabs=1e-13, epsrel=1e-13)[0]
        for j in range(m):
            g = lambda f: basis(i, f) * basis(j, f)
            gram[i, j] = (integrate.quad(g, 0, fp, epsabs=1e-13, epsrel=1e-13)[0]
                          + ws * ws * integrate.quad(g, fs, 0.5, epsabs=1e-13, epsrel=1e-13)[0])
    a = np.linalg.solve(gram, rhs)  # H(f) = sum a_k cos(...), tap = a_k / 2
    half = a / 2
    return np.concatenate([half[::-1], half])


def compute(inputs, args):
    n = int(args[0])
    fp, fs, ws = (float(v) for v in args[1:4])
    if n % 2 == 1:
        return signal.firls(n, [0, fp, fs, 0.5], [1, 1, 0, 0], weight=[1, ws * ws], fs=1)
    return even_design(n, fp, fs, ws)


if __name__ == "__main__":
    oracle_io.main(compute)
