"""Reference drive circuits, one per drive type.

Each circuit is a small analog-style stage with memory (filters, an RMS level
follower, lagged magnetisation) rendered at an internal oversampled rate so
that the harmonics the nonlinearities create do not alias back into the band.

Every circuit has the same calibration knobs, fitted by calibrate.py so that
the plug-in's fixed make-up table levels the type out over the drive sweep:
  k  largest gain of the levelled core (sets the level where levelling starts)
  a  amount of the levelled, saturated core in the output
  b  gain of the clean path that runs beside the core
  r  how early the clean path's gain grows with level, up to EXPANSION times
     (the make-up table asks for a little expansion at the top of the drive
     range)
"""

import numpy as np
from scipy import signal

DRIVE_TYPES = ("tube", "tape", "transformer", "transistor")

# Rate groups: name, training rate, internal oversampling factor.
RATE_GROUPS = (
    ("44k1", 44100, 8),
    ("48k", 48000, 8),
    ("88k2", 88200, 4),
    ("96k", 96000, 4),
    ("192k", 192000, 2),
)


EXPANSION = 4.0


def _lp1(x, fc, fs):
    b, a = signal.butter(1, fc, fs=fs)
    return signal.lfilter(b, a, x)


def _hp1(x, fc, fs):
    b, a = signal.butter(1, fc, fs=fs, btype="high")
    return signal.lfilter(b, a, x)


def _high_shelf_inverse(x, fc, fs, amount):
    """Undo the shelf y = x + amount * hp1(x, fc) applied earlier."""
    b, a = signal.butter(1, fc, fs=fs, btype="high")
    return signal.lfilter(a, a + amount * b, x)


def _expander(x, r):
    """Gain that grows with level, by at most EXPANSION times."""
    x2 = r * x * x
    return x * (1.0 + x2) / (1.0 + x2 / EXPANSION)


def _envelope(x, fs):
    """RMS follower of about 5 ms."""
    return np.sqrt(np.maximum(_lp1(x * x, 30.0, fs), 0.0))


def _leveller(x, fs, k):
    """Level-riding gain of the stage: the RMS follower divides the signal, so
    quiet material gets up to k times gain and louder material is brought to
    a steady level. Returns the levelled signal and the envelope."""
    env = _envelope(x, fs)
    return x / (1.0 / k + env), env


def _tube(x, fs, p):
    # Triode-like stage: a sagging supply levels the signal, then asymmetric
    # soft clipping around a bias point that moves with the level (even
    # harmonics, grid-current style bias shift).
    k, a, b, r = p["k"], p["a"], p["b"], p["r"]
    lev, env = _leveller(x, fs, k)
    bias = 0.4 - 0.3 * np.tanh(3.0 * k * env)

    def curve(u):
        return np.where(u >= 0.0, np.tanh(u), np.tanh(1.8 * u) / 1.8)

    core = curve(0.5 * lev + bias) - curve(bias)
    s = a * core + b * _expander(x, r)
    out = np.where(s >= 0.0, 1.3 * np.tanh(s / 1.3), np.tanh(s))
    return _lp1(out, 16000.0, fs)


def _tape(x, fs, p):
    # Tape-like stage: record pre-emphasis, strong compression and saturation
    # with a lagged magnetisation term (a hysteresis-like loop), playback
    # de-emphasis and a high-frequency loss that grows with level.
    k, a, b, r = p["k"], p["a"], p["b"], p["r"]
    pre = x + _hp1(x, 3000.0, fs)
    lev, env = _leveller(pre, fs, k)
    u = 0.6 * lev
    lag = _lp1(np.tanh(u), 1000.0, fs)
    core = np.tanh(u - 0.5 * lag)
    s = a * core + b * _expander(pre, r)
    de = _high_shelf_inverse(s, 3000.0, fs, 1.0)
    w = 0.6 * np.tanh(3.0 * env)
    y = (1.0 - w) * de + w * _lp1(de, 5000.0, fs)
    return 1.2 * np.tanh(y / 1.2)


def _transformer(x, fs, p):
    # Transformer-like stage: the core flux follows the low band more than the
    # highs, so saturation is strongest at low frequencies; the winding's
    # capacitance rounds off the core's distortion above a few kHz; levelling
    # by the input's level and a soft output limit.
    # (An earlier form undid the low-band lift after the core with an inverse
    # shelf; its networks came out 4 to 5 dB too quiet at the lowest drive.)
    k, a, b, r = p["k"], p["a"], p["b"], p["r"]
    phi = x + 2.0 * _lp1(x, 100.0, fs)
    core = _lp1(np.tanh(0.6 * phi / (1.0 / k + _envelope(x, fs))), 3000.0, fs)
    s = a * core + b * _expander(x, r)
    return s / np.sqrt(1.0 + (s / 1.6) ** 2)


def _transistor(x, fs, p):
    # Transistor-like stage: partial bass cut at the input, high gain into a
    # hard-kneed symmetric clipper (odd harmonics), a hard output limit and a
    # darkening output filter.
    k, a, b, r = p["k"], p["a"], p["b"], p["r"]
    xin = x - 0.5 * _lp1(x, 150.0, fs)

    def knee(u, n):
        return u / (1.0 + np.abs(u) ** n) ** (1.0 / n)

    lev, _ = _leveller(xin, fs, k)
    s = a * knee(1.5 * lev, 5.0) + b * _expander(xin, r)
    out = 1.1 * knee(s / 1.1, 6.0)
    return _lp1(out, 10000.0, fs)


_CIRCUITS = (_tube, _tape, _transformer, _transistor)


def render(drive_type, x, fs, params, oversampling):
    """Run circuit drive_type over x (float64 array at rate fs)."""
    x = np.asarray(x, dtype=np.float64)
    if oversampling > 1:
        up = signal.resample_poly(x, oversampling, 1)
    else:
        up = x
    y = _CIRCUITS[drive_type](up, fs * oversampling, params)
    if oversampling > 1:
        y = signal.resample_poly(y, 1, oversampling)[: len(x)]
    return y


# Make-up table of the plug-in: (range dB, offset dB) per drive type.
MAKEUP = ((14.2278, -1.29831), (10.135, 2.0457), (16.3549, 2.00093), (13.2861, -5.6871))


def makeup_db(drive_type, drive):
    """Make-up level in dB applied after the network, as the plug-in computes it."""
    rng = float(np.float32(MAKEUP[drive_type][0]))
    off = float(np.float32(MAKEUP[drive_type][1]))
    drive = float(np.float32(drive))
    share = float(np.float32(rng * (drive - 0.1) / 0.9))
    level = float(np.float32(off) - np.float32(share))
    return float(np.float32(level + 5.84661))


def pink_noise(n, fs, rms_db, seed):
    """Pink noise band-limited to 20 Hz..20 kHz at the given RMS level."""
    rng = np.random.default_rng(seed)
    spec = np.fft.rfft(rng.standard_normal(n))
    f = np.fft.rfftfreq(n, 1.0 / fs)
    shape = np.zeros_like(f)
    band = (f >= 20.0) & (f <= 20000.0)
    shape[band] = 1.0 / np.sqrt(f[band])
    x = np.fft.irfft(spec * shape, n)
    return x * (10.0 ** (rms_db / 20.0) / np.sqrt(np.mean(x * x)))
