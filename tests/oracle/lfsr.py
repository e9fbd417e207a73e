#!/usr/bin/python3
"""Reference for the shift-register source and tester: the plain recurrence on bits.

inputs: state.  args: source TAPS n
    state: stages 1 .. L (0/1). The first L output bits are the stages L, L-1, .., 1; after
    them x[n] = XOR over the taps t of x[n - t]. Gives n bits.
inputs: bits.  args: tester TAPS
    Per received bit, bit[n] XOR (XOR over the taps t of bit[n - t]), bits before the first
    counting as 0.
TAPS: comma-separated stage numbers.
"""
import oracle_io


def compute(inputs, args):
    data = [int(v) for v in inputs[0]]
    taps = [int(t) for t in args[1].split(",") if t]
    if args[0] == "source":
        n = int(args[2])
        x = data[::-1]
        while len(x) < n:
            k = len(x)
            b = 0
            for t in taps:
                b ^= x[k - t]
            x.append(b)
        return x[:n]
    if args[0] == "tester":
        y = []
        for k, b in enumerate(data):
            p = 0
            for t in taps:
                p ^= data[k - t] if k - t >= 0 else 0
            y.append(b ^ p)
        return y
    raise SystemExit("unknown mode " + args[0])


if __name__ == "__main__":
    oracle_io.main(compute)
