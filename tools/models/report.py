"""Validation report for the exported drive models: tools/models/REPORT.md.

Everything is measured on the exported documents (float32 weights as
written, silence offset removed), run through torch's LSTM in float32.
"""

import datetime
import os
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import torch
from scipy import signal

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
ESR_TARGET = {"44k1": 0.015, "48k": 0.015, "88k2": 0.025, "96k": 0.025, "192k": 0.035}
STRESS_ESR_LIMIT = 0.10


def _run(model, x):
    """Run the network over a (batch, time) float array from a zero state."""
    with torch.no_grad():
        y, _ = model(torch.from_numpy(np.atleast_2d(x).astype(np.float32)))
    return y.numpy().astype(np.float64)


def _db(v):
    return 20.0 * np.log10(max(v, 1e-12))


def _esr(y, t):
    return float(np.sum((y - t) ** 2) / np.sum(t ** 2))


def measure(name):
    drive_type, group = train.parse_name(name)
    fs, os_factor = train.group_rate(group)
    params = calibrate.load()[drive_type]
    model = network.module_from_weights(export.load_document(name))
    data = train.dataset(drive_type, group)
    # The batch count comes from the training schedule; a checkpoint left by a
    # training that stopped before its end tells the count it reached.
    ckpt = train.load_checkpoint(name)
    scheduled = train_all.scheduled_batches(name)
    r = {"name": name, "type": drive_type, "group": group,
         "bytes": os.path.getsize(export.document_path(name)),
         "batches": scheduled if ckpt is None else min(ckpt["batches"], scheduled),
         "scheduled": scheduled}
    r["val_esr"] = _esr(_run(model, data["val_x"])[:, :], data["val_y"].astype(np.float64))

    silence = _run(model, np.zeros(2 * fs))[0]
    r["settled_db"] = _db(np.max(np.abs(silence[-fs // 2:])))
    r["reset_db"] = _db(np.max(np.abs(silence)))

    n = fs // 2
    t = np.arange(n) / fs
    stress = {"sine 50 Hz": np.sin(2 * np.pi * 50.0 * t),
              "square 200 Hz": np.sign(np.sin(2 * np.pi * 200.0 * t + 0.1)),
              "white noise": np.random.default_rng(3).uniform(-1.0, 1.0, n)}
    r["stress"] = {}
    for label, x in stress.items():
        ref = circuits.render(drive_type, x, fs, params, os_factor)
        y = _run(model, x)[0]
        skip = fs // 50
        r["stress"][label] = (_esr(y[skip:], ref[skip:]), float(np.max(np.abs(y))),
                              float(np.max(np.abs(ref))))

    r["impulse_tail_db"] = train.impulse_tail_db(model, fs)

    # Level over the drive sweep: pink noise at -18 dBFS RMS, drive gain,
    # network, make-up, then the plug-in's fixed 7 Hz high-pass and 20 kHz
    # low-pass; output level minus input level.
    x = circuits.pink_noise(int(1.5 * fs), fs, -18.0, seed=21)
    y = _run(model, np.stack([d * x for d in DRIVES]))
    hp = signal.butter(2, 7.0, btype="high", fs=fs, output="sos")
    lp = signal.butter(2, min(20000.0, 0.45 * fs), fs=fs, output="sos")
    skip = fs // 4
    ref = np.sqrt(np.mean(x[skip:] ** 2))
    levels = []
    for i, d in enumerate(DRIVES):
        out = signal.sosfilt(lp, signal.sosfilt(hp, y[i])) * 10.0 ** (circuits.makeup_db(drive_type, d) / 20.0)
        levels.append(_db(np.sqrt(np.mean(out[skip:] ** 2)) / ref))
    r["levels"] = levels
    return r


def plot_type(drive_type, results):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    name = "%s_48k" % circuits.DRIVE_TYPES[drive_type]
    fs = 48000
    params = calibrate.load()[drive_type]
    model = network.module_from_weights(export.load_document(name))
    fig, ax = plt.subplots(1, 2, figsize=(9, 3.4))
    t = np.arange(fs // 5) / fs
    for amp, style in ((1.0, "-"), (0.25, "--"), (0.05, ":")):
        x = amp * np.sin(2 * np.pi * 100.0 * t)
        y = _run(model, x)[0]
        ref = circuits.render(drive_type, x, fs, params, 8)
        per = fs // 100
        ax[0].plot(x[-per:], ref[-per:], "k" + style, lw=1.0)
        ax[0].plot(x[-per:], y[-per:], "C1" + style, lw=1.0, label="input peak %.2f" % amp)
    ax[0].set_title("transfer, 100 Hz (black: circuit)")
    ax[0].set_xlabel("input")
    ax[0].set_ylabel("output")
    ax[0].legend(fontsize=7)
    ax[0].grid(alpha=0.3)
    n = fs
    x = 0.5 * np.sin(2 * np.pi * 1000.0 * np.arange(n) / fs)
    y = _run(model, x)[0][n // 2:]
    ref = circuits.render(drive_type, x, fs, params, 8)[n // 2:]
    win = np.hanning(len(y))
    f = np.fft.rfftfreq(len(y), 1.0 / fs)
    for sig, colour, label in ((ref, "k", "circuit"), (y, "C1", "network")):
        spec = np.abs(np.fft.rfft(sig * win)) / (np.sum(win) / 2)
        ax[1].plot(f / 1000.0, 20 * np.log10(spec + 1e-9), colour, lw=0.8, label=label)
    ax[1].set_xlim(0, 20)
    ax[1].set_ylim(-140, 20)
    ax[1].set_title("1 kHz tone at -6 dBFS")
    ax[1].set_xlabel("kHz")
    ax[1].set_ylabel("dBFS")
    ax[1].legend(fontsize=7)
    ax[1].grid(alpha=0.3)
    fig.suptitle("%s (%s_48k)" % (circuits.DRIVE_TYPES[drive_type], circuits.DRIVE_TYPES[drive_type]))
    fig.tight_layout()
    os.makedirs(PLOTS, exist_ok=True)
    path = os.path.join(PLOTS, "%s.png" % circuits.DRIVE_TYPES[drive_type])
    fig.savefig(path, dpi=72)
    plt.close(fig)
    return path


def _init_worker():
    torch.set_num_threads(1)


def main(jobs=5):
    names = ["%s_%s" % (circuits.DRIVE_TYPES[t], g) for g, _, _ in circuits.RATE_GROUPS for t in range(4)]
    names = [n for n in names if os.path.exists(export.document_path(n))]
    with ProcessPoolExecutor(max_workers=jobs, initializer=_init_worker) as pool:
        results = list(pool.map(measure, names))
        plot_jobs = [pool.submit(plot_type, t, results) for t in range(4)
                     if os.path.exists(export.document_path("%s_48k" % circuits.DRIVE_TYPES[t]))]
        for p in plot_jobs:
            p.result()
    by_name = {r["name"]: r for r in results}
    params = calibrate.load()
    x48 = circuits.pink_noise(calibrate.FS, calibrate.FS, calibrate.PROGRAM_DB, seed=11)
    circuit_levels = [calibrate.level_deviation(t, params[t], x48) for t in range(4)]
    lines = []
    w = lines.append
    w("# Drive models: validation report")
    w("")
    w("Written by `tools/models/report.py` (run by `train_all.py`) on %s UTC. Every figure is measured "
      "on the exported documents in `resources/models/` (float32 weights as written)."
      % datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"))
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
    short = [n for n in names if by_name[n]["val_esr"] > ESR_TARGET[by_name[n]["group"]]]
    if short:
        w("")
        w("Not yet at target: %s. See \"Where the models fall short\" in README.md." % ", ".join(short))
    w("")
    w("## Output level over the drive sweep (make-up applied)")
    w("")
    w("Pink noise (20 Hz to 20 kHz) at -18 dBFS RMS, times the drive, through the network, the make-up level, "
      "and the fixed 7 Hz high-pass and 20 kHz low-pass; output level minus input level in dB (mix 100, trims 0). "
      "Aim: within +-1.5 dB. The column \"circuit 48k\" is the reference circuit itself, as calibrated.")
    w("")
    groups = [g for g, _, _ in circuits.RATE_GROUPS]
    for t in range(4):
        tname = circuits.DRIVE_TYPES[t]
        present = [g for g in groups if "%s_%s" % (tname, g) in by_name]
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
            worst, "within +-1.5 dB" if worst <= 1.5 else "**outside +-1.5 dB**"))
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
    w("Each plot shows the 48 kHz model against its circuit: the transfer curve of a 100 Hz sine at three levels "
      "and the spectrum of a 1 kHz tone at -6 dBFS.")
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
