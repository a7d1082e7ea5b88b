"""Fit each circuit's gain and knee to the plug-in's fixed make-up table.

The plug-in multiplies the input by the drive (0.1 to 1.0), runs the network
and applies a make-up level that falls linearly with the drive. A circuit
whose small-signal gain does not depend on level cannot hold pink noise at
-18 dBFS RMS at the input level over the whole sweep: the table asks for
about 6 to 8 dB less gain in the middle of the sweep than at drive 0.1 and
some of it back at drive 1.0, so only a knee that compresses most in the
middle of the sweep flattens it. The search therefore minimises the largest
deviation over the sweep under two conditions that win over flatness:

  - drive 0.1 stays nearly linear: the gain of a 1 kHz sine and of pink
    noise at -60 and at -20 dBFS input differs by at most 0.5 dB, and the
    harmonics of a 100 Hz and a 1 kHz sine at -20 dBFS stay at or below
    -45 dBc;
  - each type keeps its character: the tube's second harmonic leads its
    third at moderate levels, and iron distorts a 50 Hz tone at
    least 20 dB more than a 1 kHz tone at the same level.

Writes calibration.json beside it.
"""

import json
import os
import sys

import numpy as np
from scipy import optimize

import analysis
import circuits

HERE = os.path.dirname(os.path.abspath(__file__))
CALIBRATION_FILE = os.path.join(HERE, "calibration.json")
DRIVES = np.round(np.arange(0.1, 1.0001, 0.1), 2)
FS = 48000
OVERSAMPLING = 4
PROGRAM_DB = -18.0
LOW_DRIVE_THD_DB = -45.0
LOW_DRIVE_COMPRESSION_DB = 0.5
TUBE_H2_LEAD_DB = 3.0
IRON_LOW_BAND_LEAD_DB = 20.0

# The fitted parameters of each type and where the search starts.
START = (
    {"g": 4.2, "s": 0.3, "r": 3.0, "tail": 0.2},
    {"g": 3.0, "s": 0.25},
    {"g": 3.0, "phis": 0.15},
    {"g": 9.0, "s": 0.5, "n": 6.0, "tail": 0.1},
)


def level_deviation(drive_type, params, x, skip=4800):
    """Output level minus input level (dB) at every drive setting."""
    ref = np.sqrt(np.mean(x[skip:] ** 2))
    dev = []
    for d in DRIVES:
        y = circuits.render(drive_type, d * x, FS, params, OVERSAMPLING)
        y = y * 10.0 ** (circuits.makeup_db(drive_type, d) / 20.0)
        dev.append(20.0 * np.log10(np.sqrt(np.mean(y[skip:] ** 2)) / ref))
    return np.array(dev)


def harmonics_dbc(drive_type, params, freq, level_db, drive):
    """Harmonics 2..9 of a sine at the circuit's output (dB against the
    fundamental), over the second of two seconds."""
    x = drive * analysis.sine(freq, level_db, 2.0, FS)
    y = circuits.render(drive_type, x, FS, params, OVERSAMPLING)
    return analysis.harmonics_dbc(y, freq, FS)


def thd_db(drive_type, params, freq, level_db, drive):
    return analysis.db(np.sum(10.0 ** (harmonics_dbc(drive_type, params, freq, level_db,
                                                      drive) / 10.0)))


def low_drive_compression_db(drive_type, params, x):
    """Gain of x (at -20 dBFS RMS) scaled to -60 dBFS minus its gain as it
    is, at drive 0.1."""
    gains = []
    for scale in (0.01, 1.0):
        y = circuits.render(drive_type, 0.1 * scale * x, FS, params, OVERSAMPLING)
        gains.append(20.0 * np.log10(np.std(y[FS // 4:]) / (scale * np.std(x[FS // 4:]))))
    return gains[0] - gains[1]


def penalties(drive_type, params):
    """How far the conditions above are broken (0 when all hold)."""
    thd = max(thd_db(drive_type, params, f, -20.0, 0.1) for f in (100.0, 1000.0))
    p = 0.5 * max(thd - LOW_DRIVE_THD_DB, 0.0)
    # Both at -20 dBFS RMS: the sine's peak is 3 dB higher.
    sine = analysis.sine(1000.0, -20.0 + analysis.db(2.0), 1.0, FS)
    for x in (sine, circuits.pink_noise(FS, FS, -20.0, seed=12)):
        compression = low_drive_compression_db(drive_type, params, x)
        p += 5.0 * max(abs(compression) - LOW_DRIVE_COMPRESSION_DB, 0.0)
    if circuits.DRIVE_TYPES[drive_type] == "tube":
        for drive in (0.2, 0.5):
            h = harmonics_dbc(drive_type, params, 100.0, -18.0, drive)
            p += 0.2 * max(h[1] - h[0] + TUBE_H2_LEAD_DB, 0.0)
    if circuits.DRIVE_TYPES[drive_type] == "iron":
        low = thd_db(drive_type, params, 50.0, -18.0, 0.5)
        mid = thd_db(drive_type, params, 1000.0, -18.0, 0.5)
        p += 0.3 * max(mid - low + IRON_LOW_BAND_LEAD_DB, 0.0)
    return p


def fit(drive_type):
    x = circuits.pink_noise(FS, FS, PROGRAM_DB, seed=11)
    names = sorted(START[drive_type])

    def unpack(v):
        return {n: float(np.exp(c)) for n, c in zip(names, v)}

    def cost(v):
        params = unpack(v)
        dev = level_deviation(drive_type, params, x)
        return (float(np.max(np.abs(dev)) + 0.03 * np.sum(dev ** 2))
                + penalties(drive_type, params))

    v0 = np.log([START[drive_type][n] for n in names])
    simplex = np.vstack([v0, v0 + 0.3 * np.eye(len(v0))])
    res = optimize.minimize(cost, v0, method="Nelder-Mead",
                            options={"xatol": 1e-3, "fatol": 1e-3, "maxiter": 400,
                                     "initial_simplex": simplex})
    params = unpack(res.x)
    return params, level_deviation(drive_type, params, x), penalties(drive_type, params)


def main():
    from multiprocessing import Pool
    with Pool(4) as pool:
        results = pool.map(fit, range(4))
    out = {}
    for t, (params, dev, penalty) in enumerate(results):
        name = circuits.DRIVE_TYPES[t]
        out[name] = {n: round(v, 6) for n, v in sorted(params.items())}
        print(name, out[name], "deviation dB:", " ".join("%+.2f" % d for d in dev),
              "conditions broken by %.3f" % penalty)
    with open(CALIBRATION_FILE, "w") as f:
        json.dump(out, f, indent=1)
        f.write("\n")


def load():
    with open(CALIBRATION_FILE) as f:
        data = json.load(f)
    return [data[name] for name in circuits.DRIVE_TYPES]


if __name__ == "__main__":
    sys.exit(main())
