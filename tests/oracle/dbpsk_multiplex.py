#!/usr/bin/python3
"""Checks a raw float recording of a DBPSK frequency-division multiplex with a pilot tone.

args: PATH RATE BAUD PILOT_HZ TEXT CARRIER_HZ...
  TEXT is the file whose bits (most significant first) were sent, bit i on channel i mod C at
  symbol i div C; "-" stands for all-zero bits.
result: [samples,
         pilot line: power in the pilot's bin over the median power within 50 Hz of it,
         per carrier: power within 50 Hz of it over the power within 20 Hz of the midpoint below it,
         symbol lag (the same for every channel),
         per carrier: wrong bits among the compared ones,
         compared bits per channel]
Demodulation: per symbol the baseband is summed over a window of whole periods of the carrier
spacing, which cancels every other carrier and the pilot exactly; a symbol is a 1 when its
phase equals the previous one. The window's offset is the one with the widest eye.
"""
import numpy as np

import oracle_io


def band_power(power, freqs, centre, half):
    return float(np.sum(power[np.abs(freqs - centre) <= half]))


def compute(inputs, args):
    path, rate, baud, pilot, text = args[0], float(args[1]), float(args[2]), float(args[3]), args[4]
    carriers = [float(a) for a in args[5:]]
    channels = len(carriers)
    s = np.fromfile(path, dtype="<f4").astype(np.float64)
    result = [len(s)]

    power = np.abs(np.fft.rfft(s)) ** 2
    freqs = np.fft.rfftfreq(len(s), 1.0 / rate)
    k = int(np.argmin(np.abs(freqs - pilot)))
    near = power[np.abs(freqs - pilot) <= 50.0]
    result.append(float(power[k] / np.median(near)))
    spacing = carriers[1] - carriers[0]
    for f in carriers:
        result.append(band_power(power, freqs, f, 50.0) / band_power(power, freqs, f - spacing / 2, 20.0))

    per_symbol = int(round(rate / baud))
    window = int(round(rate / spacing))
    n = np.arange(len(s))
    symbols = (len(s) - per_symbol) // per_symbol

    running = {}

    def sums(f, offset):
        if f not in running:
            running[f] = np.concatenate(([0], np.cumsum(s * np.exp(-2j * np.pi * f * n / rate))))
        c = running[f]
        starts = offset + per_symbol * np.arange(symbols)
        return c[starts + window] - c[starts]

    def products(f, offset):
        z = sums(f, offset)
        return np.real(z[1:] * np.conj(z[:-1]))

    eye = [np.min(np.abs(products(carriers[0], o))) / np.mean(np.abs(products(carriers[0], o)))
           for o in range(per_symbol)]
    offset = int(np.argmax(eye))

    if text == "-":
        bits = np.zeros(channels * (symbols + 8), dtype=np.int64)
    else:
        bits = np.unpackbits(np.frombuffer(open(text, "rb").read(), dtype=np.uint8), bitorder="big")
    decided = [(products(f, offset) > 0).astype(np.int64) for f in carriers]
    best = None
    for lag in range(0, 4):
        # Decision j compares symbols j and j+1 of the recording: bit j + 1 - lag of the channel.
        errors = []
        for c in range(channels):
            expected = bits[c::channels]
            count = min(len(decided[c]) - lag, len(expected) - 1)
            errors.append(int(np.sum(decided[c][lag:lag + count] != expected[1:1 + count])))
        if best is None or sum(errors) < sum(best[1]):
            best = (lag, errors, count)
    result.append(best[0])
    result.extend(best[1])
    result.append(best[2])
    return result


if __name__ == "__main__":
    oracle_io.main(compute)
