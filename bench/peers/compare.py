#!/usr/bin/env python3
# The one-screen comparison of the library with GNU Radio, liquid-dsp and FFTW from the round
# logs of run_rounds.sh: each figure is the best of a program's repetitions in a round, a ratio is
# the library's time over the peer's in the same round (below 1: the library is faster), and with
# several rounds the median over the rounds is shown. Prints a Markdown table.
# Usage: python3 compare.py OUTDIR [CORE]
import glob
import os
import re
import statistics
import sys
import time

SGL_ROWS = {'source -> sink (baseline)': 'base', 'FIR, 64 real taps': 'fir64',
            '10 amplifiers in a chain': 'amp10', 'rate conversion 3/2, 48 taps': 'src32'}


def read_round(path):
    """name -> value: ns per input sample (or per hop), us per transform."""
    d = {}
    for line in open(path):
        m = re.match(r'RESULT (\w+) (\S+)\s+median_(\w+)\s+([\d.]+) best_(\w+)\s+([\d.]+)', line)
        if m:
            unit, best = m.group(5), float(m.group(6))
            key = f'{m.group(1)}:{m.group(2)}'
            if unit == 'msps' and best > 0:
                d[key] = 1e3 / best
            elif unit == 'us':
                d[key] = best
            continue
        m = re.match(r'(' + '|'.join(re.escape(k) for k in SGL_ROWS) +
                     r')\s+([\d.]+)\s+[\d.]+\s+[\d.]+\s+\S+\s+[\d.]+\s+(\S+)', line)
        if m:
            key = SGL_ROWS[m.group(1)]
            d[f'sgl:{key}'] = 1e3 / float(m.group(2))
            if m.group(3) != '-':
                d[f'sgl:{key}:hop'] = float(m.group(3))
        m = re.match(r'Processor: (.*)$', line)
        if m:
            d['processor'] = m.group(1).strip()
    if 'gnuradio:chain20' in d and 'gnuradio:chain10' in d:
        d['gnuradio:hop'] = (d['gnuradio:chain20'] - d['gnuradio:chain10']) / 10
    if 'gnuradio:chain20_one' in d and 'gnuradio:chain10_one' in d:
        d['gnuradio:hop_one'] = (d['gnuradio:chain20_one'] - d['gnuradio:chain10_one']) / 10
    return d


def main():
    out = sys.argv[1]
    core = sys.argv[2] if len(sys.argv) > 2 else '?'
    paths = sorted(glob.glob(os.path.join(out, 'round*.log')),
                   key=lambda p: int(re.findall(r'\d+', os.path.basename(p))[0]))
    rounds = [read_round(p) for p in paths]
    if not rounds:
        sys.exit(f'no round logs in {out}')

    def figure(key):
        vals = [r[key] for r in rounds if key in r]
        return statistics.median(vals) if vals else None

    def ratio(lib, peer):
        vals = [r[lib] / r[peer] for r in rounds if lib in r and peer in r and r[peer] > 0]
        return statistics.median(vals) if vals else None

    # workload, library key, unit, [(peer column, peer key)], target ratio (None: no target)
    rows = [
        ('FIR, 64 real taps', 'sgl:fir64', 'ns/sample',
         [('GNU Radio', 'gnuradio:fir64'), ('liquid-dsp', 'liquid:fir64_push_execute')], 1.0),
        ('rate converter 3/2, 48 taps', 'sgl:src32', 'ns/input',
         [('GNU Radio', 'gnuradio:rresamp48'), ('liquid-dsp', 'liquid:rresamp32_48tap_exec')], 1.0),
        ('block hop (a gain in a chain)', 'sgl:amp10:hop', 'ns/hop',
         [('GNU Radio', 'gnuradio:hop')], None),
        ('FFT, 1024 complex points', 'fft:sgl_fourier_net', 'us',
         [('FFTW', 'fft:fftwf_measure')], 2.5),
        ('source -> sink', 'sgl:base', 'ns/sample', [('GNU Radio', 'gnuradio:none')], None),
    ]
    peers = ['GNU Radio', 'liquid-dsp', 'FFTW']
    processor = next((r['processor'] for r in rounds if 'processor' in r), 'unknown processor')
    print(f'Processor: {processor}')
    print(f'Date: {time.strftime("%Y-%m-%d %H:%M %Z")}, {len(rounds)} interleaved round(s) '
          f'pinned to core {core}')
    print()
    print('| workload | this library | ' + ' | '.join(peers) + ' | target |')
    print('|---|---|' + '---|' * len(peers) + '---|')
    notes = []
    for name, lib, unit, peer_keys, target in rows:
        value = figure(lib)
        cells = {p: '-' for p in peers}
        for peer, key in peer_keys:
            r, v = ratio(lib, key), figure(key)
            if r is not None:
                cells[peer] = f'{r:.2f} ({v:.3g} {unit})'
            elif v is None:
                cells[peer] = 'not run'
        text = '-'
        if target is not None:
            measured = [(ratio(lib, key), peer) for peer, key in peer_keys]
            measured = [(r, peer) for r, peer in measured if r is not None]
            above = [(r, peer) for r, peer in measured if r > target]
            if not measured:
                text = f'<= {target:g}'
            elif not above:
                text = f'<= {target:g}: met'
            else:
                text = f'<= {target:g}: not reached, ' + ', '.join(
                    f'{peer} {r:.2f} ({(r / target - 1) * 100:.0f} % above)' for r, peer in above)
                notes.append(f'{name} ({", ".join(peer for _, peer in above)})')
        lib_text = f'{value:.3g} {unit}' if value is not None else 'not run'
        print(f'| {name} | {lib_text} | ' + ' | '.join(cells[p] for p in peers) + f' | {text} |')
    print()
    print('Peer columns: the library\'s time over the peer\'s in the same round (below 1: the '
          'library is faster), the peer\'s own figure in brackets.')
    if notes:
        print('Targets not reached in this run: ' + ', '.join(notes) + '.')


if __name__ == '__main__':
    main()
