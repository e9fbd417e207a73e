#!/usr/bin/python3
"""Reference for the oscillators: float32 step-by-step loops (a double-precision closed
formula drifts away from a float32 accumulator over a few thousand samples).

inputs: omega.  args: dds A phase
    omega: the angular frequency of every cycle (radians per sample); the frequency of
    cycle n sets the step applied after sample n. Prints A*cos, then A*sin, of every sample
    (2n numbers: all cosines first).
inputs: freq_err, phase_err.  args: dco wo d_wo freq_alfa phase_alfa
    Prints cos and sin of every step (all cosines first), then the frequency line of every
    step (fo + register, brought up by 1 below -0.5).
Cosine and sine are taken in double precision of the float32 angle.
"""
import numpy as np

import oracle_io

F = np.float32
TWO_PI = F(6.2831855)


def dds(omega, A, phase, n):
    cur = F(0)
    p = F(phase) / TWO_PI
    cos_out, sin_out = [], []
    for k in range(n):
        a = (cur + p) * TWO_PI
        cos_out.append(float(A) * np.cos(float(a)))
        sin_out.append(float(A) * np.sin(float(a)))
        cur = cur + F(omega[k]) / TWO_PI
        if cur < 0:
            cur = F(np.fmod(cur - F(0.5), F(1.0))) + F(0.5)
        elif cur > 0:
            cur = F(np.fmod(cur + F(0.5), F(1.0))) - F(0.5)
    return cos_out + sin_out


def dco(ferr, perr, wo, d_wo, fa, pa):
    fo = F(wo) / TWO_PI
    ff = F(fa) / TWO_PI
    pf = F(pa) / TWO_PI
    if F(d_wo) >= 0:
        fmax, fmin = F(d_wo) / TWO_PI, F(-F(d_wo)) / TWO_PI
    else:
        fmax, fmin = F(1), F(-1)
    fm, pm = F(0), F(0)
    cos_out, sin_out, freq_out = [], [], []
    for e_f, e_p in zip(ferr, perr):
        fm = F(e_f) * ff + fm
        fm = F(e_p) * pf + fm
        fm = fm - F(np.floor(fm + F(0.5)))
        if fm > fmax:
            fm = fmax
        if fm < fmin:
            fm = fmin
        pm = fm + pm
        pm = fo + pm
        pm = pm - F(np.ceil(pm))
        a = pm * TWO_PI
        cos_out.append(np.cos(float(a)))
        sin_out.append(np.sin(float(a)))
        c = fo + fm
        if c < F(-0.5):
            c = c + F(1)
        freq_out.append(float(c))
    return cos_out + sin_out + freq_out


def compute(inputs, args):
    if args[0] == "dds":
        omega = inputs[0].astype(np.float32)
        return dds(omega, F(args[1]), F(args[2]), len(omega))
    if args[0] == "dco":
        ferr = inputs[0].astype(np.float32)
        perr = inputs[1].astype(np.float32)
        return dco(ferr, perr, *[F(v) for v in args[1:5]])
    raise SystemExit("unknown mode " + args[0])


if __name__ == "__main__":
    oracle_io.main(compute)
