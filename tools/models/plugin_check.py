#!/usr/bin/env -S /usr/bin/python3
"""Measure the drive stage through the built plug-in, as a mixing engineer
hears it: equaliser flat, mix 100, trims 0, 512-sample blocks.

    /usr/bin/python3 tools/models/plugin_check.py <talv_host> <TALV.vst3 or TALV.lv2> [--jobs 4]

Renders test signals through the project's host tool (`talv_host render`)
with every drive type, "Ultra Mode" off and on, at 44.1, 48, 88.2 and 96 kHz,
and writes tools/models/PLUGIN_CHECK.md with:

  - narrow peaks of the small-signal response (white noise at -80, -60 and
    -50 dBFS input, drive 0.1, 0.5 and 1.0), against its 1-octave average;
  - gain at -60 dBFS minus gain at -20 dBFS at drive 0.1 (1 kHz sine, pink
    noise);
  - harmonics 2 to 5 with "Ultra Mode" on against off (100 Hz and 1 kHz,
    -18 and -6 dBFS, drive 0.2, 0.5 and 1.0), where either is above -50 dBc;
  - aliasing (5, 9, 13, 17 kHz at -6 dBFS, drive 1.0): the largest in-band
    component that is neither the sine nor a harmonic;
  - output level of pink noise at -18 dBFS RMS over the drive sweep.

Each render starts with a second of silence, during which the plug-in's gain
ramps and its model-switch fade settle; every segment is measured after its
first half second.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy.io import wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import analysis  # noqa: E402
import circuits  # noqa: E402

OUTPUT = os.path.join(HERE, "PLUGIN_CHECK.md")
RATES = (44100, 48000, 88200, 96000)
SWEEP_DRIVES = tuple(round(0.1 * k, 1) for k in range(1, 11))
NOISE_DRIVES = (0.1, 0.5, 1.0)
NOISE_DB = (-80.0, -60.0, -50.0)
HARMONIC_DRIVES = (0.2, 0.5, 1.0)
HARMONIC_CASES = [(f, level) for f in (100.0, 1000.0) for level in (-18.0, -6.0)]
ALIAS_HZ = (5000.0, 9000.0, 13000.0, 17000.0)
PREROLL = 1.0
SETTLE = 0.5


class Programme:
    """Segments of test signal one after another, after a silent pre-roll."""

    def __init__(self, fs):
        self.fs = fs
        self.parts = [np.zeros(int(PREROLL * fs))]
        self.at = len(self.parts[0])
        self.segments = {}

    def add(self, key, x):
        self.segments[key] = (self.at, len(x), x)
        self.parts.append(x)
        self.at += len(x)

    def signal(self):
        return np.concatenate(self.parts)

    def cut(self, out, key):
        """(input, output) of a segment, without its first SETTLE seconds."""
        start, n, x = self.segments[key]
        skip = int(SETTLE * self.fs)
        return x[skip:], out[start + skip:start + n]


def _programme(fs, drive):
    p = Programme(fs)
    if drive in NOISE_DRIVES:
        for level in NOISE_DB:
            p.add(("noise", level), analysis.white_noise(2.5, level, fs, seed=5))
    if fs == 48000:
        p.add(("pink", -18.0), circuits.pink_noise(2 * fs, fs, -18.0, seed=6))
        if drive == 0.1:
            for level in (-60.0, -20.0):
                p.add(("gain sine", level), analysis.sine(1000.0, level, 1.5, fs))
                p.add(("gain pink", level), circuits.pink_noise(int(1.5 * fs), fs, level, seed=7))
        if drive in HARMONIC_DRIVES:
            for f, level in HARMONIC_CASES:
                p.add(("harmonics", f, level), analysis.sine(f, level, 2.0, fs))
        if drive == 1.0:
            for f in ALIAS_HZ:
                p.add(("alias", f), analysis.sine(f, -6.0, 1.5, fs))
    return p


def _render(host, bundle, fs, drive_type, drive, ultra, workdir):
    p = _programme(fs, drive)
    stem = os.path.join(workdir, "%d_%d_%.1f_%d" % (fs, drive_type, drive, ultra))
    x = p.signal().astype(np.float32)
    wavfile.write(stem + "_in.wav", fs, np.stack([x, x], axis=1))
    subprocess.run([host, "render", bundle, stem + "_out.wav", stem + "_in.wav",
                    "driveTypeKnob=%d" % drive_type, "driveKnob=%g" % drive,
                    "ultraButton=%d" % ultra], check=True, capture_output=True)
    rate, y = wavfile.read(stem + "_out.wav")
    assert rate == fs
    # Integer samples come left-aligned in 32 bits.
    scale = 2.0 ** 31 if y.dtype.kind == "i" else 1.0
    y = y[:, 0].astype(np.float64) / scale
    os.remove(stem + "_in.wav")
    os.remove(stem + "_out.wav")
    return (fs, drive_type, drive, ultra), p, y


def _measure(p, y):
    fs = p.fs
    m = {}
    for key in p.segments:
        x, out = p.cut(y, key)
        if key[0] == "noise":
            f, power = analysis.transfer_power(x, out, fs)
            m[key] = analysis.narrow_peak_db(f, power, fs)
        elif key[0] in ("pink", "gain sine", "gain pink"):
            m[key] = analysis.rms_db(out) - analysis.rms_db(x)
        elif key[0] == "harmonics":
            m[key] = analysis.harmonics_dbc(out, key[1], fs, count=5)
        elif key[0] == "alias":
            m[key] = analysis.largest_alias_dbc(out, key[1], fs)
    return m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("host")
    ap.add_argument("bundle")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    host, bundle = os.path.abspath(args.host), os.path.abspath(args.bundle)

    configs = [(fs, t, d, u) for fs in RATES for t in range(4) for u in (0, 1)
               for d in (SWEEP_DRIVES if fs == 48000 else NOISE_DRIVES)]
    with tempfile.TemporaryDirectory() as workdir, ThreadPoolExecutor(args.jobs) as pool:
        renders = pool.map(lambda c: _render(host, bundle, *c, workdir), configs)
        results = {key: _measure(p, y) for key, p, y in renders}

    lines = []
    w = lines.append
    w("# Drive stage through the built plug-in")
    w("")
    w("Written by `tools/models/plugin_check.py`: test signals rendered through `%s` with `talv_host render` "
      "(512-sample blocks, equaliser flat, mix 100, trims 0, stereo with the same signal on both channels; "
      "the left channel measured). \"Input\" is the plug-in's input." % os.path.basename(bundle))
    w("")
    w("## Narrow peaks of the small-signal response")
    w("")
    w("White noise at -80, -60 and -50 dBFS RMS; how far the response rises above its own 1-octave average "
      "between 20 Hz and 20 kHz (dB), the worst over drive 0.1, 0.5 and 1.0 and the three levels (limit 3 dB).")
    w("")
    w("| type | " + " | ".join("%.1f kHz %s" % (fs / 1000, u) for fs in RATES for u in ("off", "on")) + " |")
    w("|---|" + "---|" * (2 * len(RATES)))
    for t in range(4):
        cells = []
        for fs in RATES:
            for u in (0, 1):
                worst = max(results[(fs, t, d, u)][("noise", lv)] for d in NOISE_DRIVES for lv in NOISE_DB)
                cells.append("%.2f" % worst if worst <= 3.0 else "**%.2f**" % worst)
        w("| %s | %s |" % (circuits.DRIVE_TYPES[t], " | ".join(cells)))
    w("")
    w("## Level riding at the lowest drive")
    w("")
    w("Gain at -60 dBFS minus gain at -20 dBFS input at drive 0.1, 48 kHz (dB; limit 2 dB).")
    w("")
    w("| type | 1 kHz sine, off | 1 kHz sine, on | pink noise, off | pink noise, on |")
    w("|---|---|---|---|---|")
    for t in range(4):
        cells = ["%.2f" % (results[(48000, t, 0.1, u)][(kind, -60.0)] - results[(48000, t, 0.1, u)][(kind, -20.0)])
                 for kind in ("gain sine", "gain pink") for u in (0, 1)]
        w("| %s | %s |" % (circuits.DRIVE_TYPES[t], " | ".join(cells)))
    w("")
    w("## \"Ultra Mode\" on against off: harmonics 2 to 5")
    w("")
    w("48 kHz; per case the harmonics off / on (dBc), and the largest difference among the harmonics that lie "
      "above -50 dBc in either mode (limit 6 dB).")
    w("")
    w("| type | sine | level dBFS | drive | H2 | H3 | H4 | H5 | largest difference |")
    w("|---|---|---|---|---|---|---|---|---|")
    worst_diff = {}
    for t in range(4):
        for f, level in HARMONIC_CASES:
            for d in HARMONIC_DRIVES:
                off = results[(48000, t, d, 0)][("harmonics", f, level)]
                on = results[(48000, t, d, 1)][("harmonics", f, level)]
                audible = (off > -50.0) | (on > -50.0)
                diff = float(np.max(np.abs(off - on)[audible])) if np.any(audible) else 0.0
                worst_diff[t] = max(worst_diff.get(t, 0.0), diff)
                w("| %s | %.0f Hz | %.0f | %.1f | %s | %s |" % (
                    circuits.DRIVE_TYPES[t], f, level, d,
                    " | ".join("%.0f / %.0f" % (a, b) for a, b in zip(off, on)),
                    "%.1f" % diff if diff <= 6.0 else "**%.1f**" % diff))
    w("")
    w("Largest difference per type: %s." % ", ".join(
        "%s %.1f dB" % (circuits.DRIVE_TYPES[t], worst_diff[t]) for t in range(4)))
    w("")
    w("## Aliasing")
    w("")
    w("A sine at -6 dBFS at drive 1.0, 48 kHz: the largest component between 20 Hz and 20 kHz that is neither "
      "the sine nor one of its harmonics (dBc).")
    w("")
    w("| type | \"Ultra Mode\" | " + " | ".join("%.0f kHz" % (f / 1000) for f in ALIAS_HZ) + " | worst |")
    w("|---|---|" + "---|" * (len(ALIAS_HZ) + 1))
    for t in range(4):
        for u in (0, 1):
            values = [results[(48000, t, 1.0, u)][("alias", f)] for f in ALIAS_HZ]
            w("| %s | %s | %s | %.0f |" % (circuits.DRIVE_TYPES[t], ("off", "on")[u],
                                          " | ".join("%.0f" % v for v in values), max(values)))
    w("")
    w("## Output level over the drive sweep")
    w("")
    w("Pink noise at -18 dBFS RMS, 48 kHz: output level minus input level (dB; aim: within +-3 dB).")
    w("")
    w("| type | \"Ultra Mode\" | " + " | ".join("%.1f" % d for d in SWEEP_DRIVES) + " | spread |")
    w("|---|---|" + "---|" * (len(SWEEP_DRIVES) + 1))
    for t in range(4):
        for u in (0, 1):
            values = [results[(48000, t, d, u)][("pink", -18.0)] for d in SWEEP_DRIVES]
            w("| %s | %s | %s | %+.2f to %+.2f |" % (circuits.DRIVE_TYPES[t], ("off", "on")[u],
                                                    " | ".join("%+.2f" % v for v in values),
                                                    min(values), max(values)))
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("written", OUTPUT)


if __name__ == "__main__":
    main()
