"""Synthesised program material for training and validation.

A data set is a run of clips, each preceded by a stretch of digital silence.
The circuit renders the whole run in one pass. The silence gaps are
recorded: training windows that start from the network's zero state begin
in a gap, so that the network learns to stay silent after a reset and to
meet an onset from rest as the circuit does.

Two programs:
  make_program           general program clips (sweeps, decaying tones,
                         chords, noise bursts, drum-like hits, squares,
                         full-band noise, pink noise, low sines) at random
                         levels between -40 and 0 dBFS peak: the held-out
                         set, which sets the models' error targets
  make_training_program  what users feed a drive stage, in five families:
                         program clips placed by RMS level; quiet passages,
                         fades and tails down to -90 dBFS; loud highs
                         (sines and dense material from 5 to 20 kHz, up to
                         full scale); pink noise at the drive sweep's levels;
                         full-scale edges (squares, pulses, noise, low sines)
"""

import numpy as np
from scipy import signal

from circuits import pink_noise


def _envelope(n, fs, rng):
    attack = max(1, int(fs * rng.uniform(0.0005, 0.02)))
    decay = rng.uniform(0.05, 1.5)
    t = np.arange(n) / fs
    env = np.exp(-t / decay)
    env[:attack] *= np.linspace(0.0, 1.0, attack)
    return env


def _sweep(n, fs, rng):
    f0, f1 = 20.0, min(20000.0, 0.45 * fs)
    if fs > 60000 and rng.random() < 0.5:
        f1 = 0.45 * fs
    t = np.arange(n) / fs
    dur = n / fs
    k = np.log(f1 / f0)
    phase = 2 * np.pi * f0 * dur / k * (np.exp(t / dur * k) - 1.0)
    if rng.random() < 0.5:
        phase = phase[::-1].copy()
    return np.sin(phase)


def _tones(n, fs, rng):
    t = np.arange(n) / fs
    y = np.zeros(n)
    for _ in range(rng.integers(1, 4)):
        f = np.exp(rng.uniform(np.log(30.0), np.log(6000.0)))
        y += rng.uniform(0.3, 1.0) * np.sin(2 * np.pi * f * t + rng.uniform(0, 2 * np.pi))
    return y * _envelope(n, fs, rng)


def _chord(n, fs, rng):
    t = np.arange(n) / fs
    root = np.exp(rng.uniform(np.log(55.0), np.log(440.0)))
    y = np.zeros(n)
    for interval in rng.choice([0, 3, 4, 7, 10, 12, 16, 19], size=rng.integers(3, 6), replace=False):
        f = root * 2.0 ** (interval / 12.0)
        for h in range(1, 8):
            if f * h < 0.45 * fs:
                y += np.sin(2 * np.pi * f * h * t + rng.uniform(0, 2 * np.pi)) / h ** rng.uniform(1.0, 2.0)
    env = _envelope(n, fs, rng) if rng.random() < 0.6 else np.ones(n)
    return y * env


def _noise_burst(n, fs, rng):
    x = rng.standard_normal(n)
    lo = np.exp(rng.uniform(np.log(20.0), np.log(2000.0)))
    hi = min(np.exp(rng.uniform(np.log(lo * 2), np.log(0.45 * fs))), 0.45 * fs)
    b, a = signal.butter(2, [lo, hi], btype="band", fs=fs)
    y = signal.lfilter(b, a, x)
    env = _envelope(n, fs, rng) if rng.random() < 0.5 else np.ones(n)
    return y * env


def _drums(n, fs, rng):
    y = np.zeros(n)
    pos = 0
    while pos < n:
        kind = rng.integers(0, 3)
        length = min(n - pos, int(fs * rng.uniform(0.08, 0.4)))
        t = np.arange(length) / fs
        if kind == 0:  # kick: falling pitch, fast decay
            f = 45.0 + 120.0 * np.exp(-t / 0.03)
            hit = np.sin(2 * np.pi * np.cumsum(f) / fs) * np.exp(-t / 0.12)
        elif kind == 1:  # snare: tone plus noise
            hit = 0.5 * np.sin(2 * np.pi * 190.0 * t) * np.exp(-t / 0.05)
            hit += rng.standard_normal(length) * np.exp(-t / 0.08)
        else:  # hat: high noise, very short
            b, a = signal.butter(2, min(7000.0, 0.4 * fs), btype="high", fs=fs)
            hit = signal.lfilter(b, a, rng.standard_normal(length)) * np.exp(-t / 0.02)
        y[pos:pos + length] += hit * rng.uniform(0.3, 1.0)
        pos += int(fs * rng.uniform(0.05, 0.3))
    return y


def _square(n, fs, rng):
    t = np.arange(n) / fs
    f = np.exp(rng.uniform(np.log(30.0), np.log(2000.0)))
    return np.sign(np.sin(2 * np.pi * f * t + 0.1))


def _full_band_noise(n, fs, rng):
    return rng.uniform(-1.0, 1.0, n)


def _low_sine(n, fs, rng):
    t = np.arange(n) / fs
    f = np.exp(rng.uniform(np.log(20.0), np.log(250.0)))
    return np.sin(2 * np.pi * f * t + rng.uniform(0, 2 * np.pi))


def _pink(n, fs, rng):
    return pink_noise(n, fs, -10.0, int(rng.integers(1 << 30)))


def _pulse(n, fs, rng):
    t = np.arange(n) / fs
    f = np.exp(rng.uniform(np.log(20.0), np.log(3000.0)))
    duty = rng.uniform(0.1, 0.9)
    return np.where((f * t + rng.random()) % 1.0 < duty, 1.0, -1.0)


def _clipped_gauss(n, fs, rng):
    return np.clip(rng.standard_normal(n) * 10.0 ** (rng.uniform(-12.0, 0.0) / 20.0), -1.0, 1.0)


def _high_band_top(fs, rng):
    """Upper edge of the loud highs: 20 kHz, or at the high rates sometimes
    up to 0.45 of the rate (a host running at that rate without "Ultra Mode")."""
    if fs > 60000 and rng.random() < 0.3:
        return 0.45 * fs
    return min(20000.0, 0.45 * fs)


def _high_sines(n, fs, rng):
    """One to three steady or gliding sines between 5 kHz and the top, at
    times over a low sine."""
    t = np.arange(n) / fs
    top = _high_band_top(fs, rng)
    y = np.zeros(n)
    for _ in range(rng.integers(1, 4)):
        f0, f1 = np.exp(rng.uniform(np.log(5000.0), np.log(top), 2))
        if rng.random() < 0.5:
            f1 = f0
        phase = 2 * np.pi * np.cumsum(np.linspace(f0, f1, n)) / fs
        y += rng.uniform(0.3, 1.0) * np.sin(phase + rng.uniform(0, 2 * np.pi))
    if rng.random() < 0.3:
        y += rng.uniform(0.2, 1.0) * np.max(np.abs(y)) * _low_sine(n, fs, rng)
    return y


def _high_noise(n, fs, rng):
    """Dense material from 5 kHz up: band-passed noise, or cymbal-like hits."""
    top = _high_band_top(fs, rng)
    lo = np.exp(rng.uniform(np.log(5000.0), np.log(0.7 * top)))
    b, a = signal.butter(4, [lo, top], btype="band", fs=fs)
    y = signal.lfilter(b, a, rng.standard_normal(n))
    if rng.random() < 0.5:
        hits = np.zeros(n)
        for at in np.sort(rng.integers(0, n, rng.integers(2, 8))):
            t = np.arange(n - at) / fs
            hits[at:] += np.exp(-t / rng.uniform(0.02, 0.3))
        y *= hits
    return y


def _normalise(clip, peak=None, rms_db=None):
    if rms_db is not None:
        return clip / (np.sqrt(np.mean(clip * clip)) + 1e-30) * 10.0 ** (rms_db / 20.0)
    return clip / (np.max(np.abs(clip)) + 1e-30) * peak


# (generator, weight) pairs; full-band noise and squares appear more often at
# the high rates where content above 20 kHz must be learnt as well.
_KINDS = ((_sweep, 2), (_tones, 3), (_chord, 3), (_noise_burst, 3), (_drums, 3),
          (_square, 1), (_full_band_noise, 1), (_pink, 2), (_low_sine, 1))

_FULL_SCALE_KINDS = (_pulse, _square, _full_band_noise, _clipped_gauss, _low_sine, _sweep)


def _assemble(seconds, fs, rng, longest_gap, next_clip):
    """Clips from next_clip(rng), each after a silence gap of 30 ms to
    longest_gap seconds, up to the given length. Returns (x, gap_starts)."""
    total = int(seconds * fs)
    parts, gaps, pos = [], [], 0
    while pos < total:
        gap = int(fs * rng.uniform(0.03, longest_gap))
        parts.append(np.zeros(gap))
        gaps.append(pos)
        pos += gap
        clip = next_clip(rng)
        parts.append(clip)
        pos += len(clip)
    x = np.concatenate(parts)[:total]
    gaps = np.array([g for g in gaps if g < total - fs // 10], dtype=np.int64)
    return x, gaps


def _program_clip(n, fs, rng):
    return _KINDS[rng.choice(len(_KINDS), p=_kind_weights(fs))][0](n, fs, rng)


def _kind_weights(fs):
    weights = np.array([w for _, w in _KINDS], dtype=float)
    if fs > 60000:
        weights[5] += 1.0
        weights[6] += 2.0
    return weights / weights.sum()


def make_program(seconds, fs, seed):
    """Return (x, gap_starts): general program clips at rate fs."""
    def next_clip(rng):
        n = int(fs * rng.uniform(0.2, 1.2))
        clip = _program_clip(n, fs, rng)
        level_db = 0.0 if rng.random() < 0.25 else rng.uniform(-40.0, 0.0)
        clip = _normalise(clip, peak=10.0 ** (level_db / 20.0))
        if rng.random() < 0.25:  # level ramps so that compression is exercised
            clip *= np.linspace(rng.uniform(0.1, 1.0), rng.uniform(0.1, 1.0), n)
        return clip

    return _assemble(seconds, fs, np.random.default_rng(seed), 0.15, next_clip)


# The training program's families and their shares.
FAMILIES = ("program", "quiet", "highs", "sweep", "full scale")
FAMILY_SHARES = (0.25, 0.20, 0.20, 0.15, 0.20)


def _by_rms(clip, rng):
    """A program clip at -60 to -6 dBFS RMS, its peak at most full scale, or
    at times up to 6 dB over it (an input trim turned up)."""
    clip = _normalise(clip, rms_db=rng.uniform(-60.0, -6.0))
    ceiling = 2.0 if rng.random() < 0.1 else 1.0
    peak = np.max(np.abs(clip))
    return clip * (ceiling / peak) if peak > ceiling else clip


def _quiet(clip, fs, rng):
    """A quiet clip (-90 to -50 dBFS RMS), or a fade or tail that falls from
    -40..-10 dBFS RMS to 60 to 80 dB below it."""
    if rng.random() < 0.5:
        return _normalise(clip, rms_db=rng.uniform(-90.0, -50.0))
    start = rng.uniform(-40.0, -10.0)
    fall = rng.uniform(60.0, 80.0)
    gain_db = start - fall * np.linspace(0.0, 1.0, len(clip)) ** rng.uniform(0.5, 2.0)
    return _normalise(clip, rms_db=0.0) * 10.0 ** (gain_db / 20.0)


def make_training_program(seconds, fs, seed):
    """Return (x, gap_starts) of the training program at rate fs."""
    def next_clip(rng):
        family = FAMILIES[rng.choice(len(FAMILIES), p=FAMILY_SHARES)]
        if family == "full scale":
            # Short, so that their onsets (the hardest moment) come often.
            n = int(fs * rng.uniform(0.05, 0.4))
            clip = _FULL_SCALE_KINDS[rng.choice(len(_FULL_SCALE_KINDS))](n, fs, rng)
            return _normalise(clip, peak=1.0 if rng.random() < 0.7 else rng.uniform(0.5, 1.0))
        n = int(fs * rng.uniform(0.2, 1.0))
        if family == "sweep":
            drive = rng.uniform(0.08, 1.0)
            trim_db = 0.0 if rng.random() < 0.7 else rng.uniform(-6.0, 6.0)
            return pink_noise(n, fs, -18.0 + trim_db + 20.0 * np.log10(drive),
                              int(rng.integers(1 << 30)))
        if family == "highs":
            clip = (_high_sines if rng.random() < 0.5 else _high_noise)(n, fs, rng)
            return _normalise(clip, peak=10.0 ** (rng.uniform(-20.0, 0.0) / 20.0))
        clip = _program_clip(n, fs, rng)
        if family == "quiet":
            return _quiet(clip, fs, rng)
        clip = _by_rms(clip, rng)
        if rng.random() < 0.2:
            clip *= np.linspace(rng.uniform(0.1, 1.0), rng.uniform(0.1, 1.0), n)
        return clip

    return _assemble(seconds, fs, np.random.default_rng(seed), 0.12, next_clip)
