"""Synthesised program material for training and validation.

A data set is a run of clips (sweeps, decaying tones, chords, noise bursts,
drum-like hits, square waves, full-band noise), each at a random level between
-40 and 0 dBFS and each preceded by a stretch of digital silence. The circuit
renders the whole run in one pass. The silence gaps are recorded: training
windows that start from the network's zero state begin in a gap, so that the
network learns to stay silent after a reset.
"""

import numpy as np

from circuits import pink_noise  # noqa: F401  (re-exported for the report)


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
    from scipy import signal
    x = rng.standard_normal(n)
    lo = np.exp(rng.uniform(np.log(20.0), np.log(2000.0)))
    hi = min(np.exp(rng.uniform(np.log(lo * 2), np.log(0.45 * fs))), 0.45 * fs)
    b, a = signal.butter(2, [lo, hi], btype="band", fs=fs)
    y = signal.lfilter(b, a, x)
    env = _envelope(n, fs, rng) if rng.random() < 0.5 else np.ones(n)
    return y * env


def _drums(n, fs, rng):
    from scipy import signal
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


# (generator, weight) pairs; full-band noise and squares appear more often at
# the high rates where content above 20 kHz must be learnt as well.
_KINDS = ((_sweep, 2), (_tones, 3), (_chord, 3), (_noise_burst, 3), (_drums, 3),
          (_square, 1), (_full_band_noise, 1), (_pink, 2), (_low_sine, 1))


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


def make_program(seconds, fs, seed):
    """Return (x, gap_starts): the program at rate fs and the silent gaps' starts."""
    weights = np.array([w for _, w in _KINDS], dtype=float)
    if fs > 60000:
        weights[5] += 1.0
        weights[6] += 2.0
    weights /= weights.sum()

    def next_clip(rng):
        n = int(fs * rng.uniform(0.2, 1.2))
        gen = _KINDS[rng.choice(len(_KINDS), p=weights)][0]
        clip = gen(n, fs, rng)
        peak = np.max(np.abs(clip)) + 1e-12
        level_db = 0.0 if rng.random() < 0.25 else rng.uniform(-40.0, 0.0)
        clip = clip / peak * 10.0 ** (level_db / 20.0)
        if rng.random() < 0.25:  # level ramps so that compression is exercised
            clip *= np.linspace(rng.uniform(0.1, 1.0), rng.uniform(0.1, 1.0), n)
        return clip

    return _assemble(seconds, fs, np.random.default_rng(seed), 0.15, next_clip)


# Material of the refining stage. Three families, each clip after a silence
# gap: pink noise at the levels the drive sweep feeds the network (-18 dBFS
# RMS times a drive of 0.08 to 1.0), program clips placed by their RMS level
# (-55 to -10 dBFS) so that quiet material is well represented, and
# full-scale signals with hard edges (naive squares and pulses, full-band
# noise, loud low sines and sweeps) so that the network stays close to the
# circuit where a host sends it the worst.

def _pulse(n, fs, rng):
    t = np.arange(n) / fs
    f = np.exp(rng.uniform(np.log(20.0), np.log(3000.0)))
    duty = rng.uniform(0.1, 0.9)
    return np.where((f * t + rng.random()) % 1.0 < duty, 1.0, -1.0)


def _clipped_gauss(n, fs, rng):
    return np.clip(rng.standard_normal(n) * 10.0 ** (rng.uniform(-12.0, 0.0) / 20.0), -1.0, 1.0)


_FULL_SCALE_KINDS = (_pulse, _square, _full_band_noise, _clipped_gauss, _low_sine, _sweep)


def make_refine_program(seconds, fs, seed):
    """Return (x, gap_starts) for the refining stage at rate fs."""
    def next_clip(rng):
        family = rng.choice(3, p=(0.35, 0.35, 0.30))
        # Full-scale clips are short, so that their onsets (the hardest
        # moment) come often.
        n = int(fs * (rng.uniform(0.05, 0.4) if family == 2 else rng.uniform(0.2, 1.0)))
        if family == 0:
            drive = rng.uniform(0.08, 1.0)
            return pink_noise(n, fs, -18.0 + 20.0 * np.log10(drive), int(rng.integers(1 << 30)))
        if family == 1:
            clip = _KINDS[rng.choice(len(_KINDS))][0](n, fs, rng)
            rms = np.sqrt(np.mean(clip * clip)) + 1e-12
            clip = clip / rms * 10.0 ** (rng.uniform(-55.0, -10.0) / 20.0)
            peak = np.max(np.abs(clip))
            if peak > 1.0:
                clip /= peak
            if rng.random() < 0.2:
                clip *= np.linspace(rng.uniform(0.1, 1.0), rng.uniform(0.1, 1.0), n)
            return clip
        clip = _FULL_SCALE_KINDS[rng.choice(len(_FULL_SCALE_KINDS))](n, fs, rng)
        return clip / (np.max(np.abs(clip)) + 1e-12) * (1.0 if rng.random() < 0.7 else rng.uniform(0.5, 1.0))

    return _assemble(seconds, fs, np.random.default_rng(seed), 0.12, next_clip)
