"""Training of one drive model, resumable from its checkpoint.

Truncated back-propagation through time on batches of 16 excerpts: each
excerpt first runs a warm-up stretch without gradients so the network state
settles, then several windows follow, each with an update, carrying the state
over. Two excerpts of every batch start from the zero state inside a silence
gap, so the network learns that a reset on silence gives silence.

Loss: pre-emphasised error-to-signal ratio, plus the plain one at half weight,
plus a DC term, each per excerpt.

Two stages share this loop. The base stage learns the circuit from general
program material and keeps the weights with the lowest held-out ESR. The
refining stage continues from those weights on material aimed at what the
plug-in needs most (the levels of the drive sweep, quiet program, full-scale
edges and noise) and keeps the weights with the lowest refining score: the
held-out ESR plus the ESR on a drive sweep of pink noise and on full-scale
signals, with a penalty for peaks far above the circuit's. A short polishing
stage then continues from the refined weights at a low learning rate with an
overshoot term in the loss, and with a third of each batch starting from the
zero state just before a clip's onset: a loud start right after silence is
where a network overshoots the circuit most, for a sample or a few.

Models that still overshoot there end with an onset stage: polishing again,
with half of each batch starting at an onset (those that jump straight to a
loud sample four times as likely as the rest) and ten times the overshoot
term. From the zero state the first output sample is a fixed function of the
first input sample; the stage teaches that function to saturate like the
circuit's, where the network otherwise applies its quiet-signal gain.

Models whose level over the drive sweep still strays from the circuit's end
with a level stage: the onset stage's batches, plus a term in the loss for
each excerpt's output energy against the circuit's (an ESR loss lets the
level sink where the network cannot follow fine detail), and a score that
also counts the sweep's level differences beyond a tenth of a dB and an
impulse whose tail has not died away. It starts
from the weights as exported (silence offset removed) with a fresh
optimiser, since the moments gathered under the earlier losses do not fit
the new one; the stage then depends on the exported document alone.

Models still short of their held-out ESR after their rounds end with a
refreshing stage: the refining stage's batches again, from the weights as
exported with a fresh optimiser, its learning rate falling from 1e-3, with
the level stage's energy term and score. Where a further round, continuing
with the optimiser's old moments, found no better weights, a fresh start of
the optimiser from the same weights can.

A flat refreshing stage is a refreshing stage with the plain ESR at four
times its usual weight beside the pre-emphasised one, and a lighter energy
term. At 192 kHz the pre-emphasis weighs 20 kHz some 22 dB above 1 kHz, so
the usual loss barely sees the middle band, where a network in heavy
saturation can lose level and the shape of a low sine's clipping.

A sweep stage is a flat refreshing stage in which some excerpts of every
batch come from pink noise at the drive sweep's levels instead, with a
heavier energy term and a lower learning rate. In the refining material
such noise is one clip family of three, spread over every level in between;
where a network's gain at the loudest drive settings stays a little under
the circuit's, the loss gives that too little weight to move it.

Models whose freshly reset network still answers a loud start with far more
than the circuit gives end with a reset stage: a level stage plus a term for
the network's first millisecond after steps of several heights into the zero
state, against the circuit's. The plug-in clears the state on every reset, so
the host's first block after it meets exactly that state; the onset stage's
excerpts reach an onset only after some samples of silence, which move the
state away from zero.
"""

import hashlib
import json
import os
import time
from collections import namedtuple

import numpy as np
import torch

import calibrate
import circuits
import material
import network

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(HERE, "cache")
SEED = 1234
TRAIN_SECONDS = 60.0
VAL_SEGMENTS = 8
VAL_SECONDS = 0.75
BATCH = 16
ZERO_STATE_ITEMS = 2
ONSET_ITEMS = 6
OVERSHOOT_WEIGHT = 0.05
HARD_ONSET = 0.3
WINDOWS_PER_BATCH = 6

# Level stage: weight of the energy term in the loss; in the score, weight per
# dB of the sweep's level difference beyond the tolerance, and per dB of an
# impulse's tail above the limit.
LEVEL_WEIGHT = 1.0
LEVEL_SCORE = 0.05
LEVEL_TOLERANCE_DB = 0.1
TAIL_SCORE = 0.01
TAIL_LIMIT_DB = -80.0

# Flat refreshing stage: weight of the energy term and of the plain ESR.
FLAT_LEVEL_WEIGHT = 0.3
FLAT_PLAIN_WEIGHT = 2.0

# Sweep stage: excerpts per batch from the sweep material, and the weight of
# the energy term.
SWEEP_ITEMS = 8
SWEEP_LEVEL_WEIGHT = 3.0

# Reset stage: steps of these heights into the freshly reset network, the
# length of their answer that is compared with the circuit's (seconds), and
# the weight of that comparison in the loss.
RESET_HEIGHTS = np.linspace(-1.0, 1.0, 17)
RESET_SECONDS = 0.001
RESET_WEIGHT = 0.1


class Stage(namedtuple("Stage", "label lr_start lr_end zero_items overshoot hard_weight "
                                "level from_export reset_weight plain_weight sweep_items",
                       defaults=(0.5, 0))):
    """The settings of a stage: learning rate from and to, excerpts per batch
    that start from the zero state, overshoot weight, and for the stages that
    start those excerpts at onsets, how many times a loud onset counts (None
    for the stages that start them in silence gaps); the energy term's weight (0: none,
    and the score leaves the sweep's level out), whether the stage starts
    from the weights as exported, with a fresh optimiser, the weight of
    the term for steps from the zero state (0: none), the weight of the
    plain ESR beside the pre-emphasised one (0.5 unless a stage sets it), and
    how many excerpts per batch come from the sweep material (0 unless a
    stage sets it). The stages after the base stage continue from the best
    weights so far."""


# A warm start (from a parent model) begins the base stage at 2e-3.
BASE = Stage("base stage", 5e-3, 2e-4, ZERO_STATE_ITEMS, 0.0, None, 0.0, False, 0.0)
STAGES = {
    "refine": Stage("refining", 1.5e-3, 1e-4, ZERO_STATE_ITEMS, 0.0, None, 0.0, False, 0.0),
    "polish": Stage("polishing", 4e-4, 5e-5, ONSET_ITEMS, OVERSHOOT_WEIGHT, 1, 0.0, False, 0.0),
    "onset": Stage("onset stage", 4e-4, 5e-5, 8, 0.5, 4, 0.0, False, 0.0),
    "refresh": Stage("refreshing stage", 1e-3, 5e-5, ZERO_STATE_ITEMS, 0.0, None,
                     LEVEL_WEIGHT, True, 0.0),
    "flat": Stage("flat refreshing stage", 1e-3, 5e-5, ZERO_STATE_ITEMS, 0.0, None,
                  FLAT_LEVEL_WEIGHT, True, 0.0, FLAT_PLAIN_WEIGHT),
    "sweep": Stage("sweep stage", 3e-4, 5e-5, ZERO_STATE_ITEMS, 0.0, None,
                   SWEEP_LEVEL_WEIGHT, True, 0.0, FLAT_PLAIN_WEIGHT, SWEEP_ITEMS),
    "level": Stage("level stage", 4e-4, 5e-5, 8, 0.5, 4, LEVEL_WEIGHT, True, 0.0),
    "reset": Stage("reset stage", 4e-4, 5e-5, 8, 0.5, 4, LEVEL_WEIGHT, True, RESET_WEIGHT),
}

# Sweep material: pink noise segments per drive setting, and their length.
SWEEP_TAKES = 2
SWEEP_SECONDS = 1.0

# Per rate group: window length, warm-up length, updates between validations.
RATE_SETTINGS = {
    "44k1": (512, 2048, 75),
    "48k": (512, 2048, 100),
    "88k2": (1024, 4096, 50),
    "96k": (1024, 4096, 60),
    "192k": (1536, 8192, 40),
}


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


def _cached(file_name, make):
    """The arrays saved in cache/data/<file_name>, made by make() the first time."""
    path = os.path.join(WORK, "data", file_name)
    if os.path.exists(path):
        d = np.load(path)
        return {k: d[k] for k in d.files}
    data = make()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp.npz"
    np.savez(tmp, **data)
    os.replace(tmp, path)
    return data


def _data_key(drive_type):
    """A short digest of what a model's data depend on: its circuit's
    calibrated parameters and the circuit and material code. Cached data made
    before a recalibration or a change of circuit are then not used."""
    h = hashlib.sha1(json.dumps(calibrate.load()[drive_type], sort_keys=True).encode())
    for source in ("circuits.py", "material.py"):
        with open(os.path.join(HERE, source), "rb") as f:
            h.update(f.read())
    return h.hexdigest()[:10]


def dataset(drive_type, group):
    """Training and validation input/target arrays (float32), cached in cache/data."""
    return _cached("%s_%s.npz" % (model_name(drive_type, group), _data_key(drive_type)),
                   lambda: _make_dataset(drive_type, group))


class _Rendering:
    """The circuit of one model at its group's rate, and the group's index."""

    def __init__(self, drive_type, group):
        self.drive_type = drive_type
        self.fs, self.os_factor = group_rate(group)
        self.params = calibrate.load()[drive_type]
        self.group_index = [g for g, _, _ in circuits.RATE_GROUPS].index(group)

    def __call__(self, x):
        return circuits.render(self.drive_type, x, self.fs, self.params, self.os_factor)

    def rows(self, signals):
        """Each row of `signals` rendered on its own, from the circuit's rest state."""
        return np.stack([self(s) for s in signals])


def _make_dataset(drive_type, group):
    circuit = _Rendering(drive_type, group)
    fs, group_index = circuit.fs, circuit.group_index
    x, gaps = material.make_program(TRAIN_SECONDS, fs, seed=1000 + group_index)
    y = circuit(x)
    vx, vy = [], []
    for s in range(VAL_SEGMENTS):
        seg, _ = material.make_program(VAL_SECONDS, fs, seed=5000 + 100 * group_index + s)
        vx.append(seg)
        vy.append(circuit(seg))
    return {"x": x.astype(np.float32), "y": y.astype(np.float32), "gaps": gaps,
            "val_x": np.stack(vx).astype(np.float32), "val_y": np.stack(vy).astype(np.float32)}


def refine_dataset(drive_type, group):
    """Material and selection signals of the refining stage, cached in cache/data."""
    return _cached("%s_refine_%s.npz" % (model_name(drive_type, group), _data_key(drive_type)),
                   lambda: _make_refine_dataset(drive_type, group))


def _make_refine_dataset(drive_type, group):
    circuit = _Rendering(drive_type, group)
    fs, group_index = circuit.fs, circuit.group_index
    x, gaps = material.make_refine_program(TRAIN_SECONDS, fs, seed=2000 + group_index)
    y = circuit(x)
    # Selection signals (not trained on): pink noise at every drive setting,
    # and a full-scale low sine, square and white noise, each starting at
    # once from the zero state (their ESR leaves out the first 50 ms).
    n = fs // 2
    pink = circuits.pink_noise(n, fs, -18.0, seed=77 + group_index)
    sweep_x = np.stack([d * pink for d in calibrate.DRIVES])
    t = np.arange(n) / fs
    stress_x = np.stack([np.sin(2 * np.pi * 45.0 * t),
                         np.sign(np.sin(2 * np.pi * 170.0 * t + 0.3)),
                         np.random.default_rng(91 + group_index).uniform(-1.0, 1.0, n)])
    return {"x": x.astype(np.float32), "y": y.astype(np.float32), "gaps": gaps,
            "sweep_x": sweep_x.astype(np.float32),
            "sweep_y": circuit.rows(sweep_x).astype(np.float32),
            "stress_x": stress_x.astype(np.float32),
            "stress_y": circuit.rows(stress_x).astype(np.float32)}


def sweep_dataset(drive_type, group):
    """Pink noise at the drive sweep's levels, cached in cache/data."""
    return _cached("%s_sweep_%s.npz" % (model_name(drive_type, group), _data_key(drive_type)),
                   lambda: _make_sweep_dataset(drive_type, group))


def _make_sweep_dataset(drive_type, group):
    """SWEEP_TAKES segments of SWEEP_SECONDS per drive setting, each pink noise
    at -18 dBFS RMS times the drive, rendered from the circuit's rest state;
    an excerpt never crosses from one segment into another."""
    circuit = _Rendering(drive_type, group)
    rng = np.random.default_rng(3000 + circuit.group_index)
    n = int(SWEEP_SECONDS * circuit.fs)
    x = np.stack([d * circuits.pink_noise(n, circuit.fs, -18.0, int(rng.integers(1 << 30)))
                  for _ in range(SWEEP_TAKES) for d in calibrate.DRIVES])
    return {"x": x.astype(np.float32),
            "y": circuit.rows(x).astype(np.float32)}


def reset_steps(drive_type, group):
    """Steps of each of RESET_HEIGHTS into the zero state, and the circuit's
    answer over their first RESET_SECONDS (rendered longer, then cut)."""
    circuit = _Rendering(drive_type, group)
    n = int(round(circuit.fs * RESET_SECONDS))
    x = np.repeat(RESET_HEIGHTS[:, None], 20 * n, axis=1)
    y = circuit.rows(x)[:, :n]
    return (torch.from_numpy(x[:, :n].astype(np.float32)),
            torch.from_numpy(y.astype(np.float32)))


def refine_score(model, data, refine, fs, with_level=False):
    """Held-out ESR + mean ESR over the drive sweep + half the mean
    full-scale ESR + a penalty for full-scale peaks more than 1.25x the
    circuit's; `with_level` adds one for the sweep's level differences and
    one for an impulse whose tail does not die away (the energy term can buy
    level with a slow decay)."""
    skip = fs // 20
    with torch.no_grad():
        sweep, _ = model(torch.from_numpy(refine["sweep_x"]))
        stress, _ = model(torch.from_numpy(refine["stress_x"]))
    sweep = sweep.numpy().astype(np.float64)
    stress = stress.numpy().astype(np.float64)
    sweep_ref = refine["sweep_y"].astype(np.float64)
    stress_ref = refine["stress_y"].astype(np.float64)
    sweep_esr = np.mean([esr(a[skip:], b[skip:]) for a, b in zip(sweep, sweep_ref)])
    stress_esr = np.mean([esr(a[skip:], b[skip:]) for a, b in zip(stress, stress_ref)])
    # Peaks include the onset from the zero state: a full-scale start right
    # after a reset is where an overshoot shows most.
    peaks = np.max(np.abs(stress), axis=1) / np.max(np.abs(stress_ref), axis=1)
    penalty = 0.05 * np.sum(np.maximum(peaks - 1.25, 0.0))
    if with_level:
        diff = [10.0 * np.log10(np.sum(a[skip:] ** 2) / np.sum(b[skip:] ** 2))
                for a, b in zip(sweep, sweep_ref)]
        penalty += LEVEL_SCORE * np.sum(np.maximum(np.abs(diff) - LEVEL_TOLERANCE_DB, 0.0))
        penalty += TAIL_SCORE * max(impulse_tail_db(model, fs) - TAIL_LIMIT_DB, 0.0)
    return validate(model, data) + sweep_esr + 0.5 * stress_esr + penalty


def impulse_tail_db(model, fs):
    """Peak output (dBFS) over the last 0.1 s of 0.4 s after a full-scale
    impulse, against the output on silence (the offset that the export
    removes)."""
    impulse = np.zeros((2, fs // 2), dtype=np.float32)
    impulse[0, fs // 10] = 1.0
    with torch.no_grad():
        out, _ = model(torch.from_numpy(impulse))
    out = out.numpy().astype(np.float64)
    tail = np.max(np.abs(out[0, -fs // 10:] - out[1, -fs // 10:]))
    return 20.0 * np.log10(max(tail, 1e-12))


def esr(y, t):
    return float(np.sum((y - t) ** 2) / np.sum(t ** 2))


def validate(model, data):
    with torch.no_grad():
        out, _ = model(torch.from_numpy(data["val_x"]))
    return esr(out.numpy().astype(np.float64), data["val_y"].astype(np.float64))


def _loss(out, target, pre, overshoot, level, plain):
    """Error-to-signal ratios per excerpt, so quiet material counts as much as
    loud; the energy floor (-50 dBFS) keeps silent excerpts from dividing by
    zero while still punishing output on silence. `level` weighs the squared
    log ratio of each excerpt's output energy to the circuit's, `plain` the
    ESR without pre-emphasis."""
    err = out - target
    pe = err[:, 1:] - pre * err[:, :-1]
    pt = target[:, 1:] - pre * target[:, :-1]
    floor = 1e-5 * target.shape[1]
    esr_pre = (pe ** 2).sum(1) / torch.clamp((pt ** 2).sum(1), min=floor)
    esr_plain = (err ** 2).sum(1) / torch.clamp((target ** 2).sum(1), min=floor)
    dc = err.mean(1) ** 2 / torch.clamp((target ** 2).mean(1), min=1e-5)
    # Output beyond the circuit's magnitude (with a small margin), summed, so
    # that a spike of a single sample counts.
    over = (torch.relu(out.abs() - target.abs() - 0.05) ** 2).sum(1)
    loss = esr_pre + plain * esr_plain + dc + overshoot * over
    if level:
        ratio = torch.log(((out ** 2).sum(1) + floor) / ((target ** 2).sum(1) + floor))
        loss = loss + level * ratio ** 2
    return loss.mean()


def checkpoint_path(name):
    return os.path.join(WORK, "checkpoints", name + ".pt")


def load_checkpoint(name):
    path = checkpoint_path(name)
    return torch.load(path) if os.path.exists(path) else None


def _save_checkpoint(name, ckpt):
    path = checkpoint_path(name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    torch.save(ckpt, path + ".tmp")
    os.replace(path + ".tmp", path)


def onsets(x, gaps):
    """The first sound after each silence gap."""
    sound = np.flatnonzero(x != 0.0)
    at = np.searchsorted(sound, gaps)
    return sound[at[at < len(sound)]]


def _onset_choices(x, gaps, warmup, window, span, hard_weight=1):
    """Onsets that a batch can start at (room for the warm-up and a window
    before, for the excerpt after); with hard_weight above 1, those whose
    first sample is loud appear that many times."""
    at = onsets(x, gaps)
    at = at[(at >= warmup + window) & (at < len(x) - span)]
    hard = at[np.abs(x[at]) > HARD_ONSET]
    return np.concatenate([at] + [hard] * (hard_weight - 1))


def _begin_stage(stage, key, start, ckpt, model, opt, data, refine, fs, log):
    """Start a stage that continues from the previous stage's best weights."""
    if ckpt["batches"] != start:
        raise RuntimeError("%s: the stage before %s ended at batch %d, not %d"
                           % (ckpt["name"], stage.label, ckpt["batches"], start))
    model.load_state_dict(ckpt["best_state"])
    if stage.from_export:
        weights, _ = network.remove_silence_offset(network.weights_from_module(model))
        with torch.no_grad():
            model.lin.bias.copy_(torch.from_numpy(weights["lin.bias"]))
    else:
        opt.load_state_dict(ckpt["optimizer"])
    ckpt[key] = start
    ckpt["best_score"] = refine_score(model, data, refine, fs, stage.level > 0)
    log("%s: %s from batch %d, score %.4f, val ESR %.4f"
        % (ckpt["name"], stage.label, start, ckpt["best_score"], ckpt["best_esr"]))


def train(name, batches, parent=None, deadline=None, log=print, stage=None, start=None):
    """Train model `name` until `batches` batches are done (or the deadline).

    Returns the checkpoint dict. A warm start copies the best weights of
    `parent` (a model of the same type at a neighbouring rate). With `stage`
    set (a key of STAGES), batches from count `start` on belong to that
    stage, which begins from the best weights so far; without it they belong
    to the base stage. A stage that starts at another count than the
    checkpoint's stage of that kind is a new round of it.
    """
    torch.set_num_threads(1)
    drive_type, group = parse_name(name)
    fs, _ = group_rate(group)
    window, warmup, eval_every = RATE_SETTINGS[group]
    data = dataset(drive_type, group)
    refine = refine_dataset(drive_type, group) if stage is not None else None
    source = refine if refine is not None else data
    x_all = torch.from_numpy(source["x"])
    y_all = torch.from_numpy(source["y"])
    gaps = source["gaps"]
    pre = float(0.85 ** (48000.0 / fs))
    group_index = [g for g, _, _ in circuits.RATE_GROUPS].index(group)

    torch.manual_seed(SEED + 17 * drive_type + 3 * group_index)

    model = network.DriveNetwork()
    settings = BASE if stage is None else STAGES[stage]
    lr_start, lr_end = BASE.lr_start, BASE.lr_end
    first = 0
    ckpt = load_checkpoint(name)
    if ckpt is None and parent is not None:
        parent_ckpt = load_checkpoint(parent)
        model.load_state_dict(parent_ckpt["best_state"])
        lr_start = 2e-3
    opt = torch.optim.Adam(model.parameters(), lr=lr_start)
    if ckpt is None:
        best = validate(model, data)
        ckpt = {"name": name, "batches": 0, "lr_start": lr_start, "best_esr": best,
                "best_state": {k: v.clone() for k, v in model.state_dict().items()},
                "history": [(0, best, 0.0)], "seconds": 0.0, "parent": parent}
        log("%s: start, val ESR %.4f" % (name, best))
    elif ckpt["batches"] >= batches:
        return ckpt
    elif stage is not None and ckpt.get(stage + "_start") != start:
        _begin_stage(settings, stage + "_start", start, ckpt, model, opt, data, refine, fs, log)
    else:
        model.load_state_dict(ckpt["model"])
        opt.load_state_dict(ckpt["optimizer"])
        lr_start = ckpt["lr_start"]
        log("%s: resume at batch %d, best val ESR %.4f" % (name, ckpt["batches"], ckpt["best_esr"]))
    if stage is not None:
        lr_start, lr_end, first = settings.lr_start, settings.lr_end, start
    if settings.reset_weight:
        steps_x, steps_y = reset_steps(drive_type, group)
    if settings.sweep_items:
        sweep = sweep_dataset(drive_type, group)
        sweep_x, sweep_y = torch.from_numpy(sweep["x"]), torch.from_numpy(sweep["y"])
    zero_items = settings.zero_items
    from_onsets = settings.hard_weight is not None

    span = warmup + WINDOWS_PER_BATCH * window
    if from_onsets:
        onset_at = _onset_choices(source["x"], gaps, warmup, window, span,
                                  settings.hard_weight)
    else:
        usable_gaps = gaps[gaps >= warmup]
    t_last = time.time()
    while ckpt["batches"] < batches:
        if deadline is not None and time.time() > deadline:
            log("%s: deadline reached at batch %d" % (name, ckpt["batches"]))
            break
        b = ckpt["batches"]
        rng = np.random.default_rng([SEED, drive_type, group_index, b])
        starts = rng.integers(0, len(x_all) - span, BATCH)
        if from_onsets:
            # The state is zero a little before the onset, as after silence.
            lead = rng.integers(1, window // 2, zero_items)
            starts[:zero_items] = rng.choice(onset_at, zero_items) - lead - warmup
        else:
            starts[:zero_items] = rng.choice(usable_gaps, zero_items) - warmup
        idx = torch.from_numpy(starts[:, None] + np.arange(span)[None, :])
        xb, yb = x_all[idx], y_all[idx]
        if settings.sweep_items:
            # The excerpts after the zero-state ones come from the sweep
            # material instead.
            items = slice(zero_items, zero_items + settings.sweep_items)
            take = torch.from_numpy(rng.integers(0, len(sweep_x), settings.sweep_items))[:, None]
            at = rng.integers(0, sweep_x.shape[1] - span, settings.sweep_items)
            at = torch.from_numpy(at[:, None] + np.arange(span)[None, :])
            xb[items], yb[items] = sweep_x[take, at], sweep_y[take, at]
        lr = lr_start * (lr_end / lr_start) ** ((b - first) / max(batches - first, 1))
        for group_ in opt.param_groups:
            group_["lr"] = lr
        with torch.no_grad():
            _, (h, c) = model(xb[:, :warmup])
            h[:, :zero_items] = 0.0
            c[:, :zero_items] = 0.0
        state = (h, c)
        for w in range(WINDOWS_PER_BATCH):
            sl = slice(warmup + w * window, warmup + (w + 1) * window)
            out, state = model(xb[:, sl], state)
            loss = _loss(out, yb[:, sl], pre, settings.overshoot, settings.level,
                         settings.plain_weight)
            if settings.reset_weight:
                # Summed over the samples, like the overshoot term, so that
                # the first sample's jump counts in full.
                steps_out, _ = model(steps_x)
                loss = loss + settings.reset_weight * ((steps_out - steps_y) ** 2).sum(1).mean()
            opt.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
            opt.step()
            state = (state[0].detach(), state[1].detach())
        ckpt["batches"] = b + 1
        if ckpt["batches"] % eval_every == 0 or ckpt["batches"] == batches:
            now = time.time()
            ckpt["seconds"] += now - t_last
            t_last = now
            v = validate(model, data)
            if refine is None:
                better = v < ckpt["best_esr"]
            else:
                score = refine_score(model, data, refine, fs, settings.level > 0)
                better = score < ckpt["best_score"]
                if better:
                    ckpt["best_score"] = score
                log("%s: batch %d score %.4f best %.4f"
                    % (name, ckpt["batches"], score, ckpt["best_score"]))
            if better:
                ckpt["best_esr"] = v
                ckpt["best_state"] = {k: t.clone() for k, t in model.state_dict().items()}
            ckpt["history"].append((ckpt["batches"], v, ckpt["seconds"]))
            ckpt["model"] = model.state_dict()
            ckpt["optimizer"] = opt.state_dict()
            _save_checkpoint(name, ckpt)
            log("%s: batch %d/%d val ESR %.4f best %.4f lr %.2e (%.0f s)"
                % (name, ckpt["batches"], batches, v, ckpt["best_esr"], lr, ckpt["seconds"]))
    ckpt["model"] = model.state_dict()
    ckpt["optimizer"] = opt.state_dict()
    _save_checkpoint(name, ckpt)
    return ckpt
