#!/usr/bin/python3
"""Plots a sample file of the library: the signal over time and its spectrum, into a PNG.

Reads .flt (header: channels, rate and sample type), .wav (PCM, 8, 16 or 32 bits as the library
writes them) and raw files (give --type, --channels and --rate). Needs numpy and matplotlib
(Debian: python3-numpy, python3-matplotlib; scripts/setup.sh installs them).

  scripts/plot.py build/run/cw3_zad3b.wav -o qpsk.png
  scripts/plot.py samples.raw --type short --channels 2 --rate 8000 --complex
"""
import argparse
import os
import struct
import sys

import numpy as np

# .flt header codes of the sample types, and the stored numbers of every raw sample type.
FLT_TYPES = {0: 'float', 1: 'uchar', 2: 'short', 3: 'int'}
DTYPES = {'float': '<f4', 'scaled_float': '<f4', 'uchar': 'u1', 'short': '<i2', 'int': '<i4'}


def decode(data, sample_type, scaled):
    """Stored numbers to values as the library's file source reads them."""
    x = data.astype(np.float64)
    if sample_type == 'scaled_float':
        return x / 32768.0
    if sample_type == 'uchar':
        return (x - 128.0) / 128.0 if scaled else x
    if sample_type == 'short':
        return x / 32768.0 if scaled else x
    if sample_type == 'int':
        return x / 2147483648.0 if scaled else x
    return x


def read_flt(raw, scaled):
    if len(raw) < 8:
        sys.exit('a .flt file has an 8-byte header; this one is shorter')
    version, code, channels, rate = struct.unpack('<BHBI', raw[:8])
    if version != 0 or code not in FLT_TYPES or channels == 0:
        sys.exit(f'not a .flt file this script reads (version {version}, type {code}, '
                 f'{channels} channels)')
    sample_type = FLT_TYPES[code]
    data = np.frombuffer(raw, DTYPES[sample_type], offset=8)
    return decode(data, sample_type, scaled), channels, rate


def read_wav(raw):
    if raw[:4] != b'RIFF' or raw[8:12] != b'WAVE':
        sys.exit('not a RIFF/WAVE file')
    pos, channels, rate, bits = 12, None, None, None
    while pos + 8 <= len(raw):
        tag, size = raw[pos:pos + 4], struct.unpack('<I', raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if tag == b'fmt ':
            _, channels, rate, _, _, bits = struct.unpack('<HHIIHH', body[:16])
        elif tag == b'data':
            if channels is None:
                sys.exit('the data chunk comes before the format chunk')
            # 32-bit samples are floats times 32768, as the library writes and reads them.
            sample_type = {8: 'uchar', 16: 'short', 32: 'scaled_float'}.get(bits)
            if sample_type is None:
                sys.exit(f'{bits}-bit samples are not read by the library')
            data = np.frombuffer(body[:len(body) // (bits // 8) * (bits // 8)], DTYPES[sample_type])
            return decode(data, sample_type, True), channels, rate
        pos += 8 + size + (size & 1)
    sys.exit('no data chunk')


def load(path, args):
    try:
        raw = open(path, 'rb').read()
    except OSError as error:
        sys.exit(f'{path}: {error.strerror}')
    ext = os.path.splitext(path)[1].lower()
    if ext == '.flt':
        x, channels, rate = read_flt(raw, not args.no_scaling)
    elif ext == '.wav':
        x, channels, rate = read_wav(raw)
    else:
        data = np.frombuffer(raw[:len(raw) // np.dtype(DTYPES[args.type]).itemsize *
                                 np.dtype(DTYPES[args.type]).itemsize], DTYPES[args.type])
        x, channels, rate = decode(data, args.type, not args.no_scaling), args.channels, args.rate
    if args.rate:
        rate = args.rate
    frames = len(x) // channels
    return x[:frames * channels].reshape(frames, channels), rate


def spectrum(signal, rate, two_sided):
    """Averaged periodogram with a Hann window, in dB relative to its peak."""
    n = len(signal)
    nfft = 1 << max(4, min(12, int(np.log2(max(n, 16)))))
    window = np.hanning(nfft)
    hop = nfft // 2
    starts = range(0, max(n - nfft, 0) + 1, hop)
    power = np.zeros(nfft)
    for s in starts:
        seg = signal[s:s + nfft]
        seg = np.pad(seg, (0, nfft - len(seg)))
        power += np.abs(np.fft.fft(seg * window)) ** 2
    freqs = np.fft.fftfreq(nfft, 1.0 / rate if rate else 1.0)
    if two_sided:
        order = np.argsort(freqs)
        freqs, power = freqs[order], power[order]
    else:
        freqs, power = freqs[:nfft // 2 + 1], power[:nfft // 2 + 1]
        freqs[-1] = abs(freqs[-1])
    peak = power.max() if power.max() > 0 else 1.0
    return freqs, 10 * np.log10(np.maximum(power / peak, 1e-12))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('file')
    parser.add_argument('-o', '--output', help='PNG to write (default: FILE.png)')
    parser.add_argument('--type', default='float', choices=sorted(DTYPES),
                        help='raw files: stored sample type (default float)')
    parser.add_argument('--channels', type=int, default=1, help='raw files: channels (default 1)')
    parser.add_argument('--rate', type=float, default=0, help='sampling rate in Hz')
    parser.add_argument('--no-scaling', action='store_true',
                        help='integers are stored unscaled (FT_flt_no_scaling, unscaled raw)')
    parser.add_argument('--complex', action='store_true',
                        help='channels 1 and 2 are the real and imaginary parts of one signal')
    parser.add_argument('--start', type=int, default=0, help='first frame shown over time')
    parser.add_argument('--count', type=int, default=0,
                        help='frames shown over time (default: all, at most 5000)')
    parser.add_argument('--title', help='title (default: the file name)')
    args = parser.parse_args()

    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt

    frames, rate = load(args.file, args)
    if len(frames) == 0:
        sys.exit(f'{args.file}: no samples')
    if args.complex and frames.shape[1] < 2:
        sys.exit('--complex needs two channels')
    count = args.count or min(len(frames) - args.start, 5000)
    shown = frames[args.start:args.start + count]
    t = (np.arange(len(shown)) + args.start) / rate if rate else np.arange(len(shown)) + args.start

    fig, (ax_t, ax_f) = plt.subplots(2, 1, figsize=(8, 5.2))
    labels = ['re', 'im'] if args.complex else [f'channel {k + 1}' for k in range(frames.shape[1])]
    for k in range(2 if args.complex else frames.shape[1]):
        ax_t.plot(t, shown[:, k], linewidth=0.8, label=labels[k])
    ax_t.set_xlabel('time [s]' if rate else 'sample')
    ax_t.set_ylabel('value')
    ax_t.grid(True, alpha=0.3)
    if frames.shape[1] > 1:
        ax_t.legend(loc='upper right', fontsize='small')
    if args.complex:
        signals = [frames[:, 0] + 1j * frames[:, 1]]
    else:
        signals = [frames[:, k] for k in range(frames.shape[1])]
    for k, signal in enumerate(signals):
        freqs, db = spectrum(signal, rate, args.complex)
        ax_f.plot(freqs, db, linewidth=0.8, label=None if args.complex else labels[k])
    ax_f.set_xlabel('frequency [Hz]' if rate else 'frequency [cycles/sample]')
    ax_f.set_ylabel('power [dB]')
    ax_f.set_ylim(-100, 5)
    ax_f.grid(True, alpha=0.3)
    rate_text = f', {rate:g} Hz' if rate else ''
    ax_t.set_title(args.title or f'{os.path.basename(args.file)} ({len(frames)} frames{rate_text})')
    fig.tight_layout()
    out = args.output or args.file + '.png'
    fig.savefig(out, dpi=80)
    print(f'{args.file} -> {out}')


if __name__ == '__main__':
    main()
