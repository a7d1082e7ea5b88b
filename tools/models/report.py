"""Validation report for the exported drive models: tools/models/REPORT.md.

Everything is measured on the exported documents (float32 weights as
written, silence offset removed), run through torch's LSTM in float32. "Input
level" means the plug-in's input; the network sees it times the drive.
"""

import datetime
import os
import platform
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import scipy
import torch
from scipy import signal

import analysis
import calibrate
import circuits
import export
import network
import train
import train_all

HERE = os.path.dirname(os.path.abspath(__file__))
REPORT = os.path.join(HERE, "REPORT.md")
PLOTS = os.path.join(HERE, "plots")
DRIVES = calibrate.DRIVES
GROUPS = [g for g, _, _ in circuits.RATE_GROUPS]
BASE_GROUPS = ("44k1", "48k", "88k2", "96k")
ESR_TARGET = {"44k1": 0.015, "48k": 0.015, "88k2": 0.025, "96k": 0.025, "192k": 0.035}
STRESS_ESR_LIMIT = 0.10
LEVEL_WINDOW_DB = 3.0
NARROW_PEAK_LIMIT_DB = 3.0

SMALL_SIGNAL_DB = (-80.0, -60.0, -40.0)
GAIN_LEVELS_DB = np.arange(-100.0, 0.1, 10.0)
GAIN_DRIVES = (0.1, 0.5, 1.0)
HARMONIC_CASES = [(f, level, drive) for f in (100.0, 1000.0) for level in (-18.0, -6.0)
                  for drive in (0.2, 0.5, 1.0)]
ALIAS_HZ = (5000.0, 9000.0, 13000.0, 17000.0)
ALIAS_LEVEL_DB = -6.0


def _model(name):
    return network.module_from_weights(export.load_document(name))


def _circuit(name):
    drive_type, group = train.parse_name(name)
    return train.Rendering(drive_type, group)


def _sweep_levels(model, drive_type, fs):
    """Pink noise at -18 dBFS RMS, times the drive, through the network, the
    make-up level and the plug-in's fixed 7 Hz high-pass and 20 kHz
    low-pass: output level minus input level at every drive setting."""
    x = circuits.pink_noise(int(1.5 * fs), fs, -18.0, seed=21)
    y = train.run(model, np.stack([d * x for d in DRIVES]))
    hp = signal.butter(2, 7.0, btype="high", fs=fs, output="sos")
    lp = signal.butter(2, 20000.0, fs=fs, output="sos")
    skip = fs // 4
    levels = []
    for row, d in zip(y, DRIVES):
        out = signal.sosfilt(lp, signal.sosfilt(hp, row)) * 10.0 ** (circuits.makeup_db(drive_type, d) / 20.0)
        levels.append(analysis.rms_db(out[skip:]) - analysis.rms_db(x[skip:]))
    return levels


def _small_signal(model, circuit, fs):
    """Per network input level: the largest deviation of the network's
    small-signal response from the circuit's in the band, and the height of
    its largest narrow peak over its 1-octave-smoothed response (dB)."""
    x = np.stack([analysis.white_noise(1.5, level, fs, seed=31) for level in SMALL_SIGNAL_DB])
    rows = []
    for xi, yi in zip(x, train.run(model, x)):
        f, net = analysis.transfer_power(xi, yi, fs)
        _, ref = analysis.transfer_power(xi, circuit(xi), fs)
        band = analysis.in_band(f, fs)
        rows.append((float(np.max(np.abs(analysis.db(net[band] / ref[band])))),
                     analysis.narrow_peak_db(f, net, fs)))
    return rows


def _behaviour(model, circuit, fs):
    silence = train.run(model, np.zeros(2 * fs))[0]
    r = {"settled_db": analysis.db(np.max(np.abs(silence[-fs // 2:])) ** 2),
         "reset_db": analysis.db(np.max(np.abs(silence)) ** 2),
         "impulse_tail_db": train.impulse_tail_db(model, fs)}
    n = fs // 2
    t = np.arange(n) / fs
    stress = {"sine 50 Hz": np.sin(2 * np.pi * 50.0 * t),
              "square 200 Hz": np.sign(np.sin(2 * np.pi * 200.0 * t + 0.1)),
              "white noise": np.random.default_rng(3).uniform(-1.0, 1.0, n)}
    r["stress"] = {}
    skip = fs // 50
    for label, x in stress.items():
        ref = circuit(x)
        y = train.run(model, x)[0]
        r["stress"][label] = (train.esr(y[skip:], ref[skip:]), float(np.max(np.abs(y))),
                              float(np.max(np.abs(ref))))
    return r


def _harmonics(model, fs, render=None):
    """Harmonics 2..9 of every harmonic case, through the network (or
    `render`), at rate fs."""
    x = np.stack([drive * analysis.sine(f, level, 2.0, fs) for f, level, drive in HARMONIC_CASES])
    y = render.rows(x) if render is not None else train.run(model, x)
    return [analysis.harmonics_dbc(row, case[0], fs, count=9)[:8] for row, case in zip(y, HARMONIC_CASES)]


def _aliases(model, fs):
    y = train.run(model, np.stack([analysis.sine(f, ALIAS_LEVEL_DB, 1.5, fs) for f in ALIAS_HZ]))
    return [analysis.largest_alias_dbc(row, f, fs) for row, f in zip(y, ALIAS_HZ)]


def _gain_curves(model, drive_type, fs, render=None):
    """Gain (dB, make-up included) of a 1 kHz sine from plug-in input to
    output at every level of GAIN_LEVELS_DB, per drive of GAIN_DRIVES."""
    curves = []
    for drive in GAIN_DRIVES:
        x = np.stack([drive * analysis.sine(1000.0, level, 0.5, fs) for level in GAIN_LEVELS_DB])
        y = render.rows(x) if render is not None else train.run(model, x)
        makeup = circuits.makeup_db(drive_type, drive)
        curves.append([analysis.rms_db(o[fs // 4:]) - analysis.rms_db(i[fs // 4:]) + makeup + analysis.db(drive ** 2)
                       for i, o in zip(x, y)])
    return curves


def measure(name):
    drive_type, group = train.parse_name(name)
    fs, _ = train.group_rate(group)
    model, circuit = _model(name), _circuit(name)
    data = train.dataset(drive_type, group)
    ckpt = train.load_checkpoint(name)
    scheduled = train_all.scheduled_batches(name)
    r = {"name": name, "type": drive_type, "group": group,
         "bytes": os.path.getsize(export.document_path(name)),
         "batches": scheduled if ckpt is None else min(ckpt["batches"], scheduled),
         "scheduled": scheduled,
         "val_esr": train.validate(model, data),
         "levels": _sweep_levels(model, drive_type, fs),
         "small_signal": _small_signal(model, circuit, fs),
         "harmonics": _harmonics(model, fs)}
    r.update(_behaviour(model, circuit, fs))
    if group in BASE_GROUPS:
        r["aliases"] = _aliases(model, fs)
    if group == "48k":
        r["gain"] = _gain_curves(model, drive_type, fs)
        r["circuit_gain"] = _gain_curves(None, drive_type, fs, render=circuit)
        r["circuit_harmonics"] = _harmonics(None, fs, render=circuit)
    return r


def plot_type(drive_type, by_name):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    tname = circuits.DRIVE_TYPES[drive_type]
    r48, r192 = by_name["%s_48k" % tname], by_name.get("%s_192k" % tname)
    fs = 48000
    model, circuit = _model("%s_48k" % tname), _circuit("%s_48k" % tname)
    fig, ax = plt.subplots(1, 3, figsize=(13, 3.6))

    t = np.arange(fs // 5) / fs
    for amp, style in ((0.5, "-"), (0.1, "--"), (0.02, ":")):
        x = amp * np.sin(2 * np.pi * 100.0 * t)
        per = fs // 100
        ax[0].plot(x[-per:], circuit(x)[-per:], "k" + style, lw=1.0)
        ax[0].plot(x[-per:], train.run(model, x)[0][-per:], "C1" + style, lw=1.0,
                   label="peak %.2f" % amp)
    ax[0].set_title("transfer curve, 100 Hz at the network (black: circuit)")
    ax[0].set_xlabel("network input")
    ax[0].set_ylabel("output")
    ax[0].legend(fontsize=7)

    case = HARMONIC_CASES.index((100.0, -18.0, 0.5))
    k = np.arange(2, 10)
    bars = [("circuit", r48["circuit_harmonics"][case], "k"), ("48 kHz", r48["harmonics"][case], "C1")]
    if r192 is not None:
        bars.append(("192 kHz", r192["harmonics"][case], "C0"))
    for i, (label, h, colour) in enumerate(bars):
        ax[1].bar(k + (i - 1) * 0.27, np.maximum(h, -120.0) + 120.0, 0.27, bottom=-120.0,
                  color=colour, label=label)
    ax[1].set_ylim(-120, 0)
    ax[1].set_title("harmonics, 100 Hz at -18 dBFS, drive 0.5")
    ax[1].set_xlabel("harmonic")
    ax[1].set_ylabel("dBc")
    ax[1].legend(fontsize=7)

    for i, drive in enumerate(GAIN_DRIVES):
        ax[2].plot(GAIN_LEVELS_DB, r48["circuit_gain"][i], "k--", lw=1.0)
        ax[2].plot(GAIN_LEVELS_DB, r48["gain"][i], "C%d" % i, lw=1.2, label="drive %.1f" % drive)
    ax[2].set_title("gain against input level, 1 kHz (dashed: circuit)")
    ax[2].set_xlabel("input dBFS")
    ax[2].set_ylabel("gain dB, make-up included")
    ax[2].legend(fontsize=7)
    for a in ax:
        a.grid(alpha=0.3)
    fig.suptitle("%s (%s_48k)" % (tname, tname))
    fig.tight_layout()
    os.makedirs(PLOTS, exist_ok=True)
    path = os.path.join(PLOTS, "%s.png" % tname)
    fig.savefig(path, dpi=72)
    plt.close(fig)
    return path


def _blas():
    """The BLAS numpy and torch link against, read from the loaded libraries."""
    found = set()
    with open("/proc/self/maps") as maps:
        for line in maps:
            lib = os.path.basename(line.split()[-1]) if "/" in line else ""
            if any(key in lib for key in ("blas", "lapack", "mkl")):
                found.add(os.path.realpath(line.split()[-1]))
    return ", ".join(sorted(os.path.basename(p) for p in found)) or "none found"


def _init_worker():
    torch.set_num_threads(1)


def _harmonic_cells(a, b):
    return " | ".join("%.0f / %.0f" % (x, y) for x, y in zip(a, b))


def main(jobs=5):
    names = ["%s_%s" % (circuits.DRIVE_TYPES[t], g) for g in GROUPS for t in range(4)]
    names = [n for n in names if os.path.exists(export.document_path(n))]
    with ProcessPoolExecutor(max_workers=jobs, initializer=_init_worker) as pool:
        by_name = {r["name"]: r for r in pool.map(measure, names)}
        plots = [pool.submit(plot_type, t, by_name) for t in range(4)
                 if "%s_48k" % circuits.DRIVE_TYPES[t] in by_name]
        for p in plots:
            p.result()
    params = calibrate.load()
    x48 = circuits.pink_noise(calibrate.FS, calibrate.FS, calibrate.PROGRAM_DB, seed=11)
    circuit_levels = [calibrate.level_deviation(t, params[t], x48) for t in range(4)]
    lines = []
    w = lines.append
    w("# Drive models: validation report")
    w("")
    w("Written by `tools/models/report.py` (run by `train_all.py`) on %s UTC. Every figure is measured "
      "on the exported documents in `resources/models/` (float32 weights as written). \"Input\" is the "
      "plug-in's input; the network sees it times the drive." % datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"))
    w("")
    w("Python %s, torch %s, numpy %s, scipy %s; BLAS: %s." % (
        platform.python_version(), torch.__version__, np.__version__, scipy.__version__, _blas()))
    w("")
    w("## Error-to-signal ratio on the held-out set")
    w("")
    w("Held-out set: 8 clips of 0.75 s of synthesised program material (not used in training), run from a zero "
      "state. ESR = sum((network - circuit)^2) / sum(circuit^2), no pre-emphasis.")
    w("")
    w("| model | ESR | target | met | batches trained | document bytes |")
    w("|---|---|---|---|---|---|")
    for n in names:
        r = by_name[n]
        target = ESR_TARGET[r["group"]]
        trained = ("%d" % r["batches"] if r["batches"] == r["scheduled"]
                   else "%d of %d" % (r["batches"], r["scheduled"]))
        w("| %s | %.2f %% | %.1f %% | %s | %s | %d |" % (
            n, 100 * r["val_esr"], 100 * target, "yes" if r["val_esr"] <= target else "**no**",
            trained, r["bytes"]))
    w("")
    w("## Output level over the drive sweep (make-up applied)")
    w("")
    w("Pink noise (20 Hz to 20 kHz) at -18 dBFS RMS, times the drive, through the network, the make-up level, "
      "and the fixed 7 Hz high-pass and 20 kHz low-pass; output level minus input level in dB (mix 100, trims 0). "
      "Aim: within +-%.0f dB. The column \"circuit 48k\" is the reference circuit itself, as calibrated."
      % LEVEL_WINDOW_DB)
    w("")
    for t in range(4):
        tname = circuits.DRIVE_TYPES[t]
        present = [g for g in GROUPS if "%s_%s" % (tname, g) in by_name]
        if not present:
            continue
        w("**%s** (type %d)" % (tname, t))
        w("")
        w("| drive | make-up dB | circuit 48k | " + " | ".join(present) + " |")
        w("|---|---|---|" + "---|" * len(present))
        for i, d in enumerate(DRIVES):
            cells = ["%+.2f" % by_name["%s_%s" % (tname, g)]["levels"][i] for g in present]
            w("| %.1f | %+.3f | %+.2f | %s |" % (d, circuits.makeup_db(t, d), circuit_levels[t][i],
                                                " | ".join(cells)))
        worst = max(abs(v) for g in present for v in by_name["%s_%s" % (tname, g)]["levels"])
        w("")
        w("Largest deviation of the models: %.2f dB (%s)." % (
            worst, "within +-%.0f dB" % LEVEL_WINDOW_DB if worst <= LEVEL_WINDOW_DB else "**outside**"))
        w("")
    w("## Small-signal response")
    w("")
    w("White noise at -80, -60 and -40 dBFS RMS at the network's input; transfer functions of network and "
      "circuit by averaged cross-spectra (about 6 Hz resolution). \"dev\": the largest difference of the "
      "network's magnitude response from the circuit's between 20 Hz and 20 kHz (dB); \"peak\": how far the "
      "network's response rises above its own 1-octave average anywhere in that band (dB; a whistling network "
      "shows here; limit %.0f dB)." % NARROW_PEAK_LIMIT_DB)
    w("")
    w("| model | " + " | ".join("dev %d | peak %d" % (lv, lv) for lv in SMALL_SIGNAL_DB) + " |")
    w("|---|" + "---|---|" * len(SMALL_SIGNAL_DB))
    for n in names:
        cells = []
        for dev, peak in by_name[n]["small_signal"]:
            cells.append("%.2f | %s" % (dev, ("%.2f" % peak) if peak <= NARROW_PEAK_LIMIT_DB
                                          else "**%.2f**" % peak))
        w("| %s | %s |" % (n, " | ".join(cells)))
    w("")
    w("## Gain against level")
    w("")
    w("A 1 kHz sine at each input level, through the 48 kHz model and the make-up level: output level minus "
      "input level (dB), network / circuit. A stage without level riding keeps the same gain up to its knee.")
    w("")
    for t in range(4):
        r = by_name.get("%s_48k" % circuits.DRIVE_TYPES[t])
        if r is None:
            continue
        w("**%s**" % circuits.DRIVE_TYPES[t])
        w("")
        w("| input dBFS | " + " | ".join("drive %.1f" % d for d in GAIN_DRIVES) + " |")
        w("|---|" + "---|" * len(GAIN_DRIVES))
        for i, level in enumerate(GAIN_LEVELS_DB):
            w("| %.0f | %s |" % (level, " | ".join("%+.2f / %+.2f" % (r["gain"][j][i], r["circuit_gain"][j][i])
                                                   for j in range(len(GAIN_DRIVES)))))
        w("")
    w("## Harmonics")
    w("")
    w("Harmonics 2 to 9 (dBc) of a sine through the circuit and the networks, each at its own rate. The first "
      "table per type: 48 kHz network / circuit; the second: 48 kHz network / 192 kHz network (\"Ultra Mode\" "
      "runs the 192 kHz network at every rate).")
    w("")
    for t in range(4):
        tname = circuits.DRIVE_TYPES[t]
        r48, r192 = by_name.get("%s_48k" % tname), by_name.get("%s_192k" % tname)
        if r48 is None:
            continue
        tables = [("48 kHz network / circuit", r48["circuit_harmonics"])]
        if r192 is not None:
            tables.append(("48 kHz network / 192 kHz network", r192["harmonics"]))
        for title, other in tables:
            w("**%s**, %s" % (tname, title))
            w("")
            w("| sine | level dBFS | drive | " + " | ".join("H%d" % k for k in range(2, 10)) + " |")
            w("|---|---|---|" + "---|" * 8)
            for case, a, b in zip(HARMONIC_CASES, r48["harmonics"], other):
                w("| %.0f Hz | %.0f | %.1f | %s |" % (case + (_harmonic_cells(a, b),)))
            w("")
    w("## Aliasing of the base-rate networks")
    w("")
    w("A sine at %.0f dBFS at drive 1.0 (the network sees it at %.0f dBFS) through each network at its own rate "
      "without oversampling (\"Ultra Mode\" off): the largest component between 20 Hz and 20 kHz that is neither "
      "the sine nor one of its harmonics (dBc)." % (ALIAS_LEVEL_DB, ALIAS_LEVEL_DB))
    w("")
    w("| model | " + " | ".join("%.0f kHz" % (f / 1000) for f in ALIAS_HZ) + " |")
    w("|---|" + "---|" * len(ALIAS_HZ))
    for n in names:
        if "aliases" in by_name[n]:
            w("| %s | %s |" % (n, " | ".join("%.0f" % a for a in by_name[n]["aliases"])))
    w("")
    w("## Behaviour checks")
    w("")
    w("- settled: peak output over the last 0.5 s of 2 s of digital silence (limit -80 dBFS)")
    w("- reset: peak output over the same 2 s from a freshly reset (zero) state (limit -60 dBFS)")
    w("- full-scale 50 Hz sine, 200 Hz square and white noise (0.5 s each, starting at once from a freshly reset "
      "state): ESR against the circuit after the first 20 ms, and peak output (network / circuit) over the whole "
      "clip, onset included; passes when the ESR is below %d %% "
      "and the peak within 1.5x the circuit's" % (100 * STRESS_ESR_LIMIT))
    w("- impulse: a full-scale one-sample impulse; peak output over the last 0.1 s of the following 0.4 s "
      "(limit -80 dBFS)")
    w("")
    w("| model | settled dBFS | reset dBFS | 50 Hz sine ESR, peak | square ESR, peak | white noise ESR, peak "
      "| impulse tail dBFS | all pass |")
    w("|---|---|---|---|---|---|---|---|")
    for n in names:
        r = by_name[n]
        ok = r["settled_db"] < -80 and r["reset_db"] < -60 and r["impulse_tail_db"] < -80
        cells = []
        for label in ("sine 50 Hz", "square 200 Hz", "white noise"):
            e, peak, ref_peak = r["stress"][label]
            good = e < STRESS_ESR_LIMIT and peak <= 1.5 * ref_peak
            ok = ok and good
            cells.append("%.2f %%, %.2f / %.2f%s" % (100 * e, peak, ref_peak, "" if good else " **fail**"))
        w("| %s | %.1f | %.1f | %s | %.1f | %s |" % (n, r["settled_db"], r["reset_db"], " | ".join(cells),
                                                 r["impulse_tail_db"], "yes" if ok else "**no**"))
    w("")
    w("## The four characters")
    w("")
    w("Each plot shows the 48 kHz model against its circuit: the transfer curve of a 100 Hz sine at three levels, "
      "the harmonics of a 100 Hz sine at -18 dBFS and drive 0.5 (with the 192 kHz model's), and the gain "
      "against input level at three drive settings.")
    w("")
    for t in range(4):
        tname = circuits.DRIVE_TYPES[t]
        if os.path.exists(os.path.join(PLOTS, tname + ".png")):
            w("![%s](plots/%s.png)" % (tname, tname))
            w("")
    with open(REPORT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("report written: %d models" % len(names))


if __name__ == "__main__":
    main()
