"""Training of one drive model through its recipe, resumable from its checkpoint.

A recipe is a list of (stage, batches). Every stage runs truncated
back-propagation through time on batches of excerpts of the training program
(material.make_training_program): each excerpt first runs a warm-up stretch
without gradients so the network state settles, then several windows follow,
each with an update, carrying the state over. Some excerpts of every batch
start from the zero state just before the onset of a clip, so the network
learns that silence gives silence and meets a jump from rest (a host's
first block after a reset) as the circuit does. For the circuits that are
odd (tape, iron, fuzz) the network is one whose answer is
exactly odd too (network.OddDriveNetwork), so it cannot add harmonics of
even order that the circuit lacks.

Loss, per excerpt: the pre-emphasised error-to-signal ratio, plus the plain
one, plus a DC term; a stage may add a term for output beyond the circuit's
magnitude, one for the excerpt's level against the circuit's, one for the
answer to steps from rest, and one against folding on loud high sines. The
ratios are taken per excerpt, with an energy floor at -100 dBFS, so quiet
passages, fades and tails count as much as loud material.

Every stage keeps the weights with the lowest selection score: the held-out
ESR, plus the ESR over a drive sweep of pink noise, on quiet pink noise
(-80 and -60 dBFS), on full-scale signals and on loud high sines (none of
them trained on), plus a penalty for peaks far above the circuit's. The
onset and folding stages add the error of the answers to steps from rest,
the folding stage also the folding on fixed high sines. A stage starts from
the best weights so far.
"""

import hashlib
import json
import os
import time
from collections import namedtuple

import numpy as np
import torch
from scipy import signal

import calibrate
import circuits
import material
import network

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(HERE, "cache")
SEED = 1234
TRAIN_SECONDS = 90.0
VAL_SEGMENTS = 8
VAL_SECONDS = 0.75
BATCH = 32
ZERO_STATE_ITEMS = 4
ENERGY_FLOOR = 1e-10  # per sample: -100 dBFS
OVERSHOOT_MARGIN = 0.05
PEAK_PENALTY = 0.5
PEAK_LIMIT = 1.25
WARM_START_LR = 2e-3

# Learning rate from and to over the stage, the weights of the overshoot,
# level, reset, folding and harmonic terms, whether the selection judges the
# reset steps, the full-scale peak (against the circuit's) above which the
# selection penalises, and the weight of the pooled term (see loss_fn).
Stage = namedtuple("Stage", "label lr_start lr_end overshoot level reset alias harmonic "
                   "judge_steps peak_limit pooled",
                   defaults=(0.0, 0.0, 0.0, False, PEAK_LIMIT, 0.0))
STAGES = {
    "base": Stage("base stage", lr_start=5e-3, lr_end=3e-4, overshoot=0.0, level=0.0),
    "refine": Stage("refining stage", lr_start=1e-3, lr_end=3e-5, overshoot=0.2, level=0.1),
    "reset": Stage("reset stage", lr_start=3e-4, lr_end=2e-5, overshoot=0.5, level=0.1, reset=0.1),
    "onset": Stage("onset stage", lr_start=3e-4, lr_end=2e-5, overshoot=0.5, level=0.1, reset=1.0,
                   judge_steps=True),
    "alias": Stage("folding stage", lr_start=3e-4, lr_end=2e-5, overshoot=0.5, level=0.1, reset=0.1,
                   alias=0.01, judge_steps=True),
    "harmonic": Stage("harmonic stage", lr_start=3e-4, lr_end=2e-5, overshoot=0.5, level=0.1,
                      reset=0.1, harmonic=0.02, judge_steps=True),
}
# Weight of the step answers' error in the score of a stage that judges them.
STEP_SCORE_WEIGHT = 0.1

# Reset term: steps of these heights into the zero state (a host's first
# block after a reset that starts loud), and the length of their answer
# compared with the circuit's (seconds).
RESET_HEIGHTS = np.linspace(-1.0, 1.0, 17)
RESET_SECONDS = 0.001

# Folding term: loud high sines from the zero state, left to settle; then
# every component of the network's answer between 20 Hz and 20 kHz that is
# neither the sine, nor one of its harmonics, nor DC is folding that the
# circuit, rendered oversampled, does not make. Its energy against the
# fundamental's counts on a log scale above ALIAS_FLOOR (-80 dBc), so
# -50 dBc costs about as much more than -60 dBc as -60 dBc more than -70.
ALIAS_PROBES = 8
ALIAS_SETTLE = 512
ALIAS_WINDOW = 1024
ALIAS_FLOOR = 1e-8
ALIAS_GUARD_BINS = 5
ALIAS_AMPLITUDES = (0.25, 1.0)
ALIAS_HZ = (4000.0, 20000.0)
# The probes the selection score measures folding on (Hz; amplitudes as
# ALIAS_AMPLITUDES' ends).
ALIAS_SCORE_HZ = (6100.0, 10700.0, 14300.0, 18900.0)
_ALIAS_WINDOW_SHAPE = torch.from_numpy(
    signal.windows.blackmanharris(ALIAS_WINDOW, sym=False).astype(np.float32))

# Harmonic term: sines of whole-bin frequencies from rest, their circuit's
# answer rendered beside them; after a settling stretch, harmonics 2 to 9
# of the network's answer against the circuit's, each as its power against
# the fundamental's plus HARMONIC_FLOOR (-60 dBc), on a log scale. The
# error-to-signal ratio hardly sees a harmonic at -40 dBc (a hundredth of
# the amplitude), yet that is what a listener hears of a drive's character.
HARMONIC_PROBES = 8
HARMONIC_COUNT = 9
HARMONIC_FLOOR = 1e-6
HARMONIC_HZ = (60.0, 3000.0)
HARMONIC_AMPLITUDES = (0.01, 1.0)
# The probes the selection score measures harmonics on: near 100 Hz and
# 1 kHz, at the network input levels of a sine at -18 and -6 dBFS over the
# drive range.
HARMONIC_SCORE_HZ = (117.0, 1050.0)
HARMONIC_SCORE_AMPLITUDES = (0.03, 0.08, 0.2, 0.5)

# Per rate group: window length, warm-up length, windows per batch, batches
# between evaluations, and the weight of the plain ESR beside the
# pre-emphasised one (at the high rates the pre-emphasis weighs the top of
# the spectrum far above the middle band, which then needs the plain ESR).
# The last field is the harmonic term's analysis length (its settling
# stretch is half as long).
RateSettings = namedtuple("RateSettings",
                          "window warmup windows eval_every plain_weight harmonic_window")
RATE_SETTINGS = {
    "44k1": RateSettings(512, 1024, 6, 100, 0.5, 2048),
    "48k": RateSettings(512, 1024, 6, 100, 0.5, 2048),
    "88k2": RateSettings(1024, 2048, 4, 80, 1.0, 4096),
    "96k": RateSettings(1024, 2048, 4, 80, 1.0, 4096),
    "192k": RateSettings(1024, 2048, 4, 80, 2.0, 4096),
}

# The selection signals: (family, seconds) in the order of the score's rows.
HIGH_SINES_HZ = (5000.0, 9000.0, 13000.0, 17000.0)
QUIET_DB = (-80.0, -60.0)


def new_model(drive_type):
    """An untrained network for a drive type: one whose answer is exactly odd
    where the circuit's is."""
    return network.OddDriveNetwork() if circuits.ODD[drive_type] else network.DriveNetwork()


def model_name(drive_type, group):
    return "%s_%s" % (circuits.DRIVE_TYPES[drive_type], group)


def parse_name(name):
    type_name, group = name.split("_")
    return circuits.DRIVE_TYPES.index(type_name), group


def group_rate(group):
    for g, fs, os_factor in circuits.RATE_GROUPS:
        if g == group:
            return fs, os_factor
    raise KeyError(group)


def group_index(group):
    return [g for g, _, _ in circuits.RATE_GROUPS].index(group)


# Data ----------------------------------------------------------------------

def _cached(file_name, make):
    """The arrays saved in cache/data/<file_name>, made by make() the first time."""
    path = os.path.join(WORK, "data", file_name)
    if os.path.exists(path):
        d = np.load(path)
        return {k: d[k] for k in d.files}
    data = make()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # A name of this process's own, so that two processes that make the same
    # data at once do not write into one file.
    tmp = "%s.%d.tmp.npz" % (path, os.getpid())
    np.savez(tmp, **data)
    os.replace(tmp, path)
    return data


def _data_key(drive_type):
    """A short digest of what a model's data depend on: its circuit's
    calibrated parameters and the circuit, material and selection code.
    Cached data made before a recalibration or a change of circuit are then
    not used."""
    h = hashlib.sha1(json.dumps(calibrate.load()[drive_type], sort_keys=True).encode())
    for source in ("circuits.py", "material.py"):
        with open(os.path.join(HERE, source), "rb") as f:
            h.update(f.read())
    h.update(repr((TRAIN_SECONDS, VAL_SEGMENTS, VAL_SECONDS, HIGH_SINES_HZ, QUIET_DB)).encode())
    return h.hexdigest()[:10]


def dataset(drive_type, group):
    """Training program, held-out set and selection signals (float32), cached."""
    return _cached("%s_%s.npz" % (model_name(drive_type, group), _data_key(drive_type)),
                   lambda: _make_dataset(drive_type, group))


class Rendering:
    """The circuit of one model at its group's rate."""

    def __init__(self, drive_type, group):
        self.drive_type = drive_type
        self.fs, self.os_factor = group_rate(group)
        self.params = calibrate.load()[drive_type]

    def __call__(self, x):
        return circuits.render(self.drive_type, x, self.fs, self.params, self.os_factor)

    def rows(self, signals):
        """Each row of `signals` rendered on its own, from the circuit's rest state."""
        return np.stack([self(s) for s in signals])


def selection_signals(fs, index):
    """Signals the score measures and training never sees, as rows of equal
    length with each row's used length: pink noise at every drive setting;
    quiet pink noise; a full-scale low sine, square and white noise starting
    at once from the zero state; loud high sines."""
    n = fs // 2
    t = np.arange(n) / fs
    pink = circuits.pink_noise(n, fs, -18.0, seed=77 + index)
    rows = [d * pink for d in calibrate.DRIVES]
    rows += [circuits.pink_noise(n, fs, level, seed=81 + index) for level in QUIET_DB]
    rows += [np.sin(2 * np.pi * 45.0 * t), np.sign(np.sin(2 * np.pi * 170.0 * t + 0.3)),
             np.random.default_rng(91 + index).uniform(-1.0, 1.0, n)]
    rows += [0.5 * np.sin(2 * np.pi * f * t[: n // 2]) for f in HIGH_SINES_HZ]
    lengths = np.array([len(r) for r in rows])
    padded = np.zeros((len(rows), n))
    for i, r in enumerate(rows):
        padded[i, : len(r)] = r
    return padded, lengths


# Rows of the selection signals by family.
SWEEP_ROWS = slice(0, len(calibrate.DRIVES))
QUIET_ROWS = slice(SWEEP_ROWS.stop, SWEEP_ROWS.stop + len(QUIET_DB))
STRESS_ROWS = slice(QUIET_ROWS.stop, QUIET_ROWS.stop + 3)
HIGH_ROWS = slice(STRESS_ROWS.stop, STRESS_ROWS.stop + len(HIGH_SINES_HZ))


def _make_dataset(drive_type, group):
    circuit = Rendering(drive_type, group)
    fs, index = circuit.fs, group_index(group)
    x, gaps = material.make_training_program(TRAIN_SECONDS, fs, seed=1000 + index)
    held_out = [material.make_program(VAL_SECONDS, fs, seed=5000 + 100 * index + s)[0]
                for s in range(VAL_SEGMENTS)]
    select_x, select_len = selection_signals(fs, index)
    return {"x": x.astype(np.float32), "y": circuit(x).astype(np.float32), "gaps": gaps,
            "val_x": np.stack(held_out).astype(np.float32),
            "val_y": circuit.rows(held_out).astype(np.float32),
            "select_x": select_x.astype(np.float32),
            "select_y": circuit.rows(select_x).astype(np.float32),
            "select_len": select_len}


# Measures --------------------------------------------------------------------

def esr(y, t):
    return float(np.sum((y - t) ** 2) / np.sum(t ** 2))


def run(model, x):
    """The network over a (batch, time) float32 array from a zero state, float64 out."""
    with torch.no_grad():
        y, _ = model(torch.from_numpy(np.atleast_2d(x).astype(np.float32)))
    return y.numpy().astype(np.float64)


def validate(model, data):
    return esr(run(model, data["val_x"]), data["val_y"].astype(np.float64))


def as_exported(model):
    """The model as its document will hold it: the dense bias shifted so that
    settled silence gives no output."""
    weights, _ = network.remove_silence_offset(network.weights_from_module(model))
    return network.module_from_weights(weights)


def score(model, data, fs, stage=STAGES["base"], steps=None, tones=None):
    """Held-out ESR + mean ESR over the drive sweep, the quiet noise and the
    high sines + half the mean ESR on the full-scale signals + a penalty for
    full-scale peaks (onsets from rest included) more than the stage's
    peak_limit times the circuit's, measured on the model as it will be
    exported. The ESRs leave out the first 50 ms (the peaks do not). A stage
    with a folding term adds the folding cost on the score's probes at its
    weight; one that judges steps, the error of the answers to `steps` (see
    reset_steps) at STEP_SCORE_WEIGHT; one with a harmonic term, the
    harmonic error on `tones` (see harmonic_score_probes) at its weight."""
    model = as_exported(model)
    out = run(model, data["select_x"])
    ref = data["select_y"].astype(np.float64)
    skip = fs // 20
    row_esr = np.array([esr(o[skip:n], r[skip:n])
                        for o, r, n in zip(out, ref, data["select_len"])])
    stress_peaks = (np.max(np.abs(out[STRESS_ROWS]), axis=1)
                    / np.max(np.abs(ref[STRESS_ROWS]), axis=1))
    penalty = PEAK_PENALTY * np.sum(np.maximum(stress_peaks - stage.peak_limit, 0.0))
    with torch.no_grad():
        if stage.alias:
            penalty += stage.alias * float(folding_cost(folding(model, score_probes(fs))))
        if stage.judge_steps:
            penalty += STEP_SCORE_WEIGHT * float(step_loss(model, steps))
        if stage.harmonic:
            penalty += stage.harmonic * float(harmonic_error(model, tones))
    return (validate(model, data) + np.mean(row_esr[SWEEP_ROWS]) + np.mean(row_esr[QUIET_ROWS])
            + 0.5 * np.mean(row_esr[STRESS_ROWS]) + np.mean(row_esr[HIGH_ROWS]) + penalty)


def alias_probes(freqs, amplitudes, phases, fs):
    """Sines of the given frequencies, amplitudes and phases at rate fs, one
    per row, ALIAS_SETTLE + ALIAS_WINDOW long (float32), with their
    frequencies and the rate."""
    t = np.arange(ALIAS_SETTLE + ALIAS_WINDOW) / fs
    x = amplitudes[:, None] * np.sin(2 * np.pi * freqs[:, None] * t[None, :] + phases[:, None])
    return torch.from_numpy(x.astype(np.float32)), np.asarray(freqs, dtype=np.float64), fs


def settled_answer(model, x, settle):
    """The network's answer to x after its first `settle` samples, which run
    without gradients; differentiable."""
    with torch.no_grad():
        _, state = model(x[:, :settle])
    out, _ = model(x[:, settle:], state)
    return out


def folding(model, probes):
    """Per probe, the energy of the network's folded components against its
    fundamental's (see ALIAS_FLOOR), over the window after the settling
    stretch. Differentiable."""
    x, freqs, fs = probes
    out = settled_answer(model, x, ALIAS_SETTLE)
    power = torch.fft.rfft(out * _ALIAS_WINDOW_SHAPE).abs() ** 2
    bins = np.arange(power.shape[1]) * fs / ALIAS_WINDOW
    guard = ALIAS_GUARD_BINS * fs / ALIAS_WINDOW
    folded = np.zeros(power.shape, dtype=bool)
    fundamental = np.zeros(power.shape, dtype=bool)
    for row, f0 in enumerate(freqs):
        near_harmonic = np.abs(bins - f0 * np.round(bins / f0)) <= guard
        folded[row] = (bins >= 20.0) & (bins <= 20000.0) & ~near_harmonic
        fundamental[row] = np.abs(bins - f0) <= guard
    folded_energy = (power * torch.from_numpy(folded)).sum(1)
    fundamental_energy = (power * torch.from_numpy(fundamental)).sum(1)
    return folded_energy / (fundamental_energy + 1e-12)


def folding_cost(ratio):
    return torch.log1p(ratio / ALIAS_FLOOR).mean()


def score_probes(fs):
    freqs = np.repeat(np.array(ALIAS_SCORE_HZ), 2)
    amplitudes = np.tile(np.array(ALIAS_AMPLITUDES), len(ALIAS_SCORE_HZ))
    return alias_probes(freqs, amplitudes, np.zeros(len(freqs)), fs)


def training_probes(fs, rng):
    freqs = np.exp(rng.uniform(np.log(ALIAS_HZ[0]), np.log(ALIAS_HZ[1]), ALIAS_PROBES))
    amplitudes = rng.uniform(*ALIAS_AMPLITUDES, ALIAS_PROBES)
    return alias_probes(freqs, amplitudes, rng.uniform(0.0, 2 * np.pi, ALIAS_PROBES), fs)


# Sines of the harmonic term: x, one per row (float32), their frequencies as
# bins of the analysis, the settling stretch before the analysis, the bins of
# harmonics 2..HARMONIC_COUNT of each row, the mask of those that count
# (below 20 kHz and half the rate), and the levels of those harmonics in the
# circuit's answer to each row from rest.
HarmonicProbes = namedtuple("HarmonicProbes", "x bins settle harmonics keep reference")


def harmonic_probes(circuit, bins, amplitudes, phases, window):
    """Sines whose frequencies are whole bins of a `window`-long analysis at
    the circuit's rate, each after a settling stretch half as long."""
    bins = np.asarray(bins)
    settle = window // 2
    t = np.arange(settle + window)
    x = amplitudes[:, None] * np.sin(2 * np.pi * bins[:, None] * t[None, :] / window
                                     + phases[:, None])
    harmonics = bins[:, None] * np.arange(2, HARMONIC_COUNT + 1)[None, :]
    keep = (harmonics < window // 2) & (harmonics * circuit.fs / window < 20000.0)
    harmonics = np.minimum(harmonics, window // 2)
    y = torch.from_numpy(circuit.rows(x).astype(np.float32))
    return HarmonicProbes(torch.from_numpy(x.astype(np.float32)), bins, settle, harmonics,
                          torch.from_numpy(keep),
                          _harmonic_levels(y[:, settle:], bins, harmonics))


def harmonic_score_probes(circuit, window):
    bins = np.round(np.array(HARMONIC_SCORE_HZ) * window / circuit.fs).astype(int)
    bins = np.repeat(bins, len(HARMONIC_SCORE_AMPLITUDES))
    amplitudes = np.tile(np.array(HARMONIC_SCORE_AMPLITUDES), len(HARMONIC_SCORE_HZ))
    return harmonic_probes(circuit, bins, amplitudes, np.zeros(len(bins)), window)


def harmonic_training_probes(circuit, window, rng):
    freqs = np.exp(rng.uniform(*np.log(HARMONIC_HZ), HARMONIC_PROBES))
    bins = np.maximum(np.round(freqs * window / circuit.fs).astype(int), 2)
    amplitudes = np.exp(rng.uniform(*np.log(HARMONIC_AMPLITUDES), HARMONIC_PROBES))
    return harmonic_probes(circuit, bins, amplitudes,
                           rng.uniform(0.0, 2 * np.pi, HARMONIC_PROBES), window)


def _harmonic_levels(out, bins, harmonics):
    """Power at the bins `harmonics` against the power at the fundamental's
    bin, per row, of the periodic stretch `out` (whole periods, so no
    window)."""
    power = torch.fft.rfft(out).abs() ** 2
    rows = np.arange(len(bins))[:, None]
    fundamental = power[rows[:, 0], bins]
    return power[rows, harmonics] / (fundamental[:, None] + 1e-20)


def harmonic_error(model, probes):
    """Mean squared difference of the log harmonic levels (see
    HARMONIC_FLOOR) of the network's and the circuit's answers to
    `probes`, over the analysis stretch after the settling one, for the
    harmonics that count. Differentiable."""
    net = _harmonic_levels(settled_answer(model, probes.x, probes.settle), probes.bins,
                           probes.harmonics)
    diff = torch.log(net + HARMONIC_FLOOR) - torch.log(probes.reference + HARMONIC_FLOOR)
    return (diff ** 2 * probes.keep).sum() / probes.keep.sum()


def reset_steps(drive_type, group):
    """Steps of each of RESET_HEIGHTS into the zero state, and the circuit's
    answer over their first RESET_SECONDS (rendered longer, then cut)."""
    circuit = Rendering(drive_type, group)
    n = int(round(circuit.fs * RESET_SECONDS))
    x = np.repeat(RESET_HEIGHTS[:, None], 20 * n, axis=1)
    y = circuit.rows(x)[:, :n]
    return (torch.from_numpy(x[:, :n].astype(np.float32)),
            torch.from_numpy(y.astype(np.float32)))


def step_loss(model, steps):
    """Squared error of the answers to the reset steps, summed over their
    samples (so the first sample's jump counts in full), mean over the
    heights. Differentiable."""
    out, _ = model(steps[0])
    return ((out - steps[1]) ** 2).sum(1).mean()


def impulse_tail_db(model, fs):
    """Peak output (dBFS) over the last 0.1 s of 0.4 s after a full-scale
    impulse, against the output on silence (the offset that the export
    removes)."""
    impulse = np.zeros((2, fs // 2), dtype=np.float32)
    impulse[0, fs // 10] = 1.0
    out = run(model, impulse)
    tail = np.max(np.abs(out[0, -fs // 10:] - out[1, -fs // 10:]))
    return 20.0 * np.log10(max(tail, 1e-12))


# Training ----------------------------------------------------------------------

def loss_fn(out, target, pre, plain, stage):
    """Per-excerpt error-to-signal ratios (pre-emphasised, and plain at weight
    `plain`), a DC term, and the stage's overshoot and level terms, averaged
    over the excerpts. The energy floor keeps silent excerpts from dividing
    by zero while still punishing output on silence. The pooled term adds
    the same two ratios over the whole batch, where each excerpt weighs as
    much as its energy: the per-excerpt ratios give a quiet excerpt as much
    say as a loud one, so a network can stay a few percent off on the
    loudest, densest material, where its error is loudest too."""
    err = out - target
    floor = ENERGY_FLOOR * target.shape[1]
    pe = err[:, 1:] - pre * err[:, :-1]
    pt = target[:, 1:] - pre * target[:, :-1]
    energy = (target ** 2).sum(1)
    loss = ((pe ** 2).sum(1) / torch.clamp((pt ** 2).sum(1), min=floor)
            + plain * (err ** 2).sum(1) / torch.clamp(energy, min=floor)
            + err.mean(1) ** 2 / torch.clamp((target ** 2).mean(1), min=ENERGY_FLOOR))
    if stage.overshoot:
        # Output beyond the circuit's magnitude, summed, so that a spike of a
        # single sample counts.
        over = torch.relu(out.abs() - target.abs() - OVERSHOOT_MARGIN) ** 2
        loss = loss + stage.overshoot * over.sum(1)
    if stage.level:
        ratio = torch.log(((out ** 2).sum(1) + floor) / (energy + floor))
        loss = loss + stage.level * ratio ** 2
    loss = loss.mean()
    if stage.pooled:
        pooled = ((pe ** 2).sum() / torch.clamp((pt ** 2).sum(), min=floor)
                  + plain * (err ** 2).sum() / torch.clamp(energy.sum(), min=floor))
        loss = loss + stage.pooled * pooled
    return loss


def onsets(x, gaps):
    """The first sound after each silence gap."""
    sound = np.flatnonzero(x != 0.0)
    at = np.searchsorted(sound, gaps)
    return sound[at[at < len(sound)]]


def _batch(data, onset_at, settings, rng):
    """Excerpt start positions of one batch. The first ZERO_STATE_ITEMS
    excerpts meet an onset from rest: their first window starts in the
    silence just before a clip (the state is cleared after the warm-up, as
    digital silence leaves it), so the jump into a clip, loud or quiet, is
    met as a host's first block after a reset meets it."""
    span = settings.warmup + settings.windows * settings.window
    starts = rng.integers(0, len(data["x"]) - span, BATCH)
    lead = rng.integers(1, settings.window // 2, ZERO_STATE_ITEMS)
    starts[:ZERO_STATE_ITEMS] = rng.choice(onset_at, ZERO_STATE_ITEMS) - lead - settings.warmup
    return torch.from_numpy(starts[:, None] + np.arange(span)[None, :])


def _train_batch(model, opt, xb, yb, settings, pre, stage, steps, probes=None, sines=None):
    """One batch: the warm-up without gradients, then one update per window.
    A stage with a reset term also compares the network's answer to the
    reset steps with the circuit's (step_loss). A stage with a folding term
    adds the folding cost of `probes`, one with a harmonic term the harmonic
    error of `sines`, to the last window's update."""
    warmup, window = settings.warmup, settings.window
    with torch.no_grad():
        _, (h, c) = model(xb[:, :warmup])
        h[:, :ZERO_STATE_ITEMS] = 0.0
        c[:, :ZERO_STATE_ITEMS] = 0.0
    state = (h, c)
    for w in range(settings.windows):
        sl = slice(warmup + w * window, warmup + (w + 1) * window)
        out, state = model(xb[:, sl], state)
        loss = loss_fn(out, yb[:, sl], pre, settings.plain_weight, stage)
        if stage.reset:
            loss = loss + stage.reset * step_loss(model, steps)
        if stage.alias and w == settings.windows - 1:
            loss = loss + stage.alias * folding_cost(folding(model, probes))
        if stage.harmonic and w == settings.windows - 1:
            loss = loss + stage.harmonic * harmonic_error(model, sines)
        opt.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        opt.step()
        state = (state[0].detach(), state[1].detach())


def checkpoint_path(name):
    return os.path.join(WORK, "checkpoints", name + ".pt")


def load_checkpoint(name):
    path = checkpoint_path(name)
    return torch.load(path) if os.path.exists(path) else None


def _save_checkpoint(name, ckpt, model, opt):
    ckpt["model"] = model.state_dict()
    ckpt["optimizer"] = opt.state_dict()
    path = checkpoint_path(name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    torch.save(ckpt, path + ".tmp")
    os.replace(path + ".tmp", path)


def _keep_if_best(ckpt, model, data, fs, log, total, stage, steps, tones):
    v = validate(model, data)
    s = score(model, data, fs, stage, steps, tones)
    if s < ckpt["best_score"]:
        ckpt.update(best_score=s, best_esr=v,
                    best_state={k: t.clone() for k, t in model.state_dict().items()})
    ckpt["history"].append((ckpt["batches"], v, s, ckpt["seconds"]))
    log("%s: batch %d/%d val ESR %.4f score %.4f best %.4f (%.0f s)"
        % (ckpt["name"], ckpt["batches"], total, v, s, ckpt["best_score"], ckpt["seconds"]))


def _start(name, model, parent, data, fs, log):
    """A new checkpoint: random weights, or a parent's best ones."""
    lr = STAGES["base"].lr_start
    if parent is not None:
        model.load_state_dict(load_checkpoint(parent)["best_state"])
        lr = WARM_START_LR
    s = score(model, data, fs)
    log("%s: start%s, score %.4f" % (name, " from " + parent if parent else "", s))
    return {"name": name, "batches": 0, "stage": 0, "first_lr": lr, "best_score": s,
            "best_esr": validate(model, data), "parent": parent, "seconds": 0.0,
            "best_state": {k: v.clone() for k, v in model.state_dict().items()},
            "history": []}


def stage_bounds(recipe):
    """(stage, first batch, end batch) of each step of a recipe. A step is
    (stage name, batches), or (stage name, batches, {setting: value}) for a
    named stage with some of its settings changed."""
    bounds, at = [], 0
    for step in recipe:
        name, count = step[:2]
        stage = STAGES[name]._replace(**(step[2] if len(step) > 2 else {}))
        bounds.append((stage, at, at + count))
        at += count
    return bounds


def train(name, recipe, parent=None, deadline=None, log=print):
    """Train model `name` through `recipe`, a list of (stage, batches), until
    its end or the deadline; resumes from the checkpoint. A warm start copies
    the best weights of `parent` (a model of the same type at a neighbouring
    rate). Returns the checkpoint."""
    torch.set_num_threads(1)
    drive_type, group = parse_name(name)
    fs, _ = group_rate(group)
    settings = RATE_SETTINGS[group]
    data = dataset(drive_type, group)
    x_all, y_all = torch.from_numpy(data["x"]), torch.from_numpy(data["y"])
    span = settings.warmup + settings.windows * settings.window
    onset_at = onsets(data["x"], data["gaps"])
    onset_at = onset_at[(onset_at >= settings.warmup + settings.window) & (onset_at < len(data["x"]) - span)]
    pre = float(0.85 ** (48000.0 / fs))
    steps = reset_steps(drive_type, group)
    circuit = Rendering(drive_type, group)
    # The harmonic score's sines, rendered only for a recipe that scores them.
    bounds = stage_bounds(recipe)
    tones = (harmonic_score_probes(circuit, settings.harmonic_window)
             if any(stage.harmonic for stage, _, _ in bounds) else None)
    torch.manual_seed(SEED + 17 * drive_type + 3 * group_index(group))

    model = new_model(drive_type)
    ckpt = load_checkpoint(name)
    if ckpt is None:
        ckpt = _start(name, model, parent, data, fs, log)
        opt = torch.optim.Adam(model.parameters(), lr=ckpt["first_lr"])
    else:
        model.load_state_dict(ckpt["model"])
        opt = torch.optim.Adam(model.parameters())
        opt.load_state_dict(ckpt["optimizer"])
        log("%s: resume at batch %d, best score %.4f" % (name, ckpt["batches"], ckpt["best_score"]))

    total = bounds[-1][2]
    for index, (stage, first, end) in enumerate(bounds):
        if ckpt["batches"] >= end:
            continue
        if ckpt["stage"] != index:
            # A stage starts from the best weights so far.
            model.load_state_dict(ckpt["best_state"])
            ckpt["stage"] = index
            # Each stage judges the best weights so far by its own score.
            ckpt["best_score"] = score(model, data, fs, stage, steps, tones)
            log("%s: %s from batch %d" % (name, stage.label, first))
        lr_start = ckpt["first_lr"] if index == 0 else stage.lr_start
        t_last = time.time()
        while ckpt["batches"] < end:
            if deadline is not None and time.time() > deadline:
                log("%s: deadline reached at batch %d" % (name, ckpt["batches"]))
                _save_checkpoint(name, ckpt, model, opt)
                return ckpt
            b = ckpt["batches"]
            rng = np.random.default_rng([SEED, drive_type, group_index(group), b])
            idx = _batch(data, onset_at, settings, rng)
            for g in opt.param_groups:
                g["lr"] = lr_start * (stage.lr_end / lr_start) ** ((b - first) / (end - first))
            probes = training_probes(fs, rng) if stage.alias else None
            sines = (harmonic_training_probes(circuit, settings.harmonic_window, rng)
                     if stage.harmonic else None)
            _train_batch(model, opt, x_all[idx], y_all[idx], settings, pre, stage, steps,
                         probes, sines)
            ckpt["batches"] = b + 1
            if ckpt["batches"] % settings.eval_every == 0 or ckpt["batches"] == end:
                now = time.time()
                ckpt["seconds"] += now - t_last
                t_last = now
                _keep_if_best(ckpt, model, data, fs, log, total, stage, steps, tones)
                _save_checkpoint(name, ckpt, model, opt)
    return ckpt
