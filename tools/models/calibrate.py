"""Fit each circuit's gains to the plug-in's fixed make-up table.

The plug-in multiplies the input by the drive (0.1 to 1.0), runs the network
and applies a make-up level that falls linearly with the drive. For pink noise
at -18 dBFS RMS the output should stay at the input level, so the circuit's
gain must follow  G(drive) = -makeup_db(drive) - 20 log10(drive).
This script searches k, a, b (and r) so that the deviation stays small over
the whole drive sweep, and writes calibration.json beside it.
"""

import json
import os
import sys

import numpy as np
from scipy import optimize

import circuits

HERE = os.path.dirname(os.path.abspath(__file__))
CALIBRATION_FILE = os.path.join(HERE, "calibration.json")
DRIVES = np.round(np.arange(0.1, 1.0001, 0.1), 2)
FS = 48000
PROGRAM_DB = -18.0
K_MAX = float(os.environ.get("TALV_K_MAX", "150"))

# Starting points worked out from the table: small-signal gain about a*k + b,
# large-signal gain close to b.
START = (
    {"k": 100.0, "a": 0.16, "b": 2.7, "r": 1.0},
    {"k": 100.0, "a": 0.11, "b": 1.29, "r": 1.0},
    {"k": 90.0, "a": 0.15, "b": 1.0, "r": 30.0},
    {"k": 100.0, "a": 0.19, "b": 4.2, "r": 1.0},
)
# Size of the search's first steps (in log units) per type; None keeps
# Nelder-Mead's own start (5 % of each value, which barely moves a value whose
# log is near zero).
FIRST_STEP = (None, None, 0.7, None)


def level_deviation(drive_type, params, x, oversampling=4, skip=4800):
    """Output level minus input level (dB) at every drive setting."""
    ref = np.sqrt(np.mean(x[skip:] ** 2))
    dev = []
    for d in DRIVES:
        y = circuits.render(drive_type, d * x, FS, params, oversampling)
        y = y * 10.0 ** (circuits.makeup_db(drive_type, d) / 20.0)
        dev.append(20.0 * np.log10(np.sqrt(np.mean(y[skip:] ** 2)) / ref))
    return np.array(dev)


def fit(drive_type):
    x = circuits.pink_noise(FS, FS, PROGRAM_DB, seed=11)
    names = sorted(START[drive_type])

    def unpack(v):
        p = {n: float(np.exp(c)) for n, c in zip(names, v) if n != "k"}
        # The core's input gain stays bounded: the core must not turn into a
        # sign function that lifts the noise floor of quiet material.
        p["k"] = K_MAX / (1.0 + np.exp(-v[names.index("k")]))
        return p

    def cost(v):
        dev = level_deviation(drive_type, unpack(v), x)
        return float(np.sum(dev ** 2) + 10.0 * np.sum(np.maximum(np.abs(dev) - 0.8, 0.0) ** 2))

    v0 = np.log([START[drive_type][n] for n in names])
    kk = START[drive_type]["k"] / K_MAX
    v0[names.index("k")] = np.log(kk / (1.0 - kk))
    options = {"xatol": 1e-3, "fatol": 1e-4, "maxiter": 250}
    if FIRST_STEP[drive_type] is not None:
        options["initial_simplex"] = np.vstack([v0, v0 + FIRST_STEP[drive_type] * np.eye(len(v0))])
    res = optimize.minimize(cost, v0, method="Nelder-Mead", options=options)
    params = unpack(res.x)
    dev = level_deviation(drive_type, params, x)
    return params, dev


def main():
    from multiprocessing import Pool
    with Pool(4) as pool:
        results = pool.map(fit, range(4))
    out = {}
    for t, (params, dev) in enumerate(results):
        out[circuits.DRIVE_TYPES[t]] = {n: round(v, 6) for n, v in sorted(params.items())}
        print(circuits.DRIVE_TYPES[t], out[circuits.DRIVE_TYPES[t]],
              "deviation dB:", " ".join("%+.2f" % d for d in dev))
    with open(CALIBRATION_FILE, "w") as f:
        json.dump(out, f, indent=1)
        f.write("\n")


def load():
    with open(CALIBRATION_FILE) as f:
        data = json.load(f)
    return [data[name] for name in circuits.DRIVE_TYPES]


if __name__ == "__main__":
    sys.exit(main())
