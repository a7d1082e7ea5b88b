"""Reference drive circuits, one per drive type.

Each circuit is a small analogue-style stage: linear filters around a static
saturating curve, with no gain that follows the signal's level. Below its
knee a circuit is a fixed linear filter with a fixed gain, whatever the
level, so quiet passages, fades and tails keep their place against the
music. The circuits are rendered at an internal oversampled rate so that the
harmonics their curves create do not alias back into the band.

The four characters:
  tube         an asymmetric soft curve (the positive swing saturates first),
               so the second harmonic leads at moderate levels; part of the
               swing stays linear past the knee, as in a stage with local
               feedback
  tape         record pre-emphasis, a soft saturating core with a lagged
               magnetisation term (a hysteresis-like loop), and playback
               de-emphasis that undoes the small-signal chain exactly: quiet
               material comes back flat, loud highs saturate first (a
               high-frequency loss that grows with level)
  iron         an output transformer: the core saturates on the flux, which
               follows the low band: a 50 Hz tone distorts far more than a
               1 kHz tone at the same level, while the rest passes clean; a
               soft output limit
  fuzz         a transistor stage: a partial bass cut and a gentle high cut
               at the input, a gain stage with clipping diodes in its feedback (a hard-kneed
               symmetric clipper above which the stage's base gain remains:
               odd harmonics), a darkening output filter

Every circuit's parameters are fitted by calibrate.py (calibration.json):
  g      small-signal gain
  s      saturation level of the curve (tube, tape, fuzz)
  r      tube: how much later the negative swing saturates than the positive
  tail   tube, fuzz: slope that remains past the knee, as a share of g
  n      fuzz: sharpness of the clipper's knee
  phis   iron: flux at which the core saturates
"""

import numpy as np
from scipy import signal

DRIVE_TYPES = ("tube", "tape", "iron", "fuzz")

# Rate groups: name, training rate, internal oversampling factor. The groups
# up to 96 kHz render at 352.8 or 384 kHz inside. The 192 kHz group renders
# at 1.536 MHz: at 384 kHz the tape circuit, whose pre-emphasis drives the
# highs hardest into its curve, folded enough of its harmonics back into the
# band that its answer to full-scale white noise missed the fully
# oversampled one by 4.9 % of its energy (0.1 % at 1.536 MHz).
RATE_GROUPS = (
    ("44k1", 44100, 8),
    ("48k", 48000, 8),
    ("88k2", 88200, 4),
    ("96k", 96000, 4),
    ("192k", 192000, 8),
)

# Fixed corner frequencies (Hz) of the circuits' filters.
TAPE_EMPHASIS_HZ = 3000.0
TAPE_LAG_HZ = 800.0
TAPE_LAG_AMOUNT = 0.3
TAPE_GAP_LOSS_HZ = 18000.0
IRON_FLUX_HZ = 500.0
# Level of the iron stage's soft output limit, kept out of the fit: the
# sweep's level hardly depends on it, but a lower limit clips loud, dense
# material so hard that a 48 kHz network of this size no longer follows it.
IRON_OUTPUT_LIMIT = 2.0
FUZZ_BASS_CUT_HZ = 150.0
FUZZ_INPUT_HZ = 9000.0
FUZZ_OUTPUT_HZ = 12000.0


def _first_order(fc, fs, btype="low"):
    return signal.butter(1, fc, fs=fs, btype=btype)


def _lp1(x, fc, fs):
    b, a = _first_order(fc, fs)
    return signal.lfilter(b, a, x)


def _tube(x, fs, p):
    u = p["g"] * x / p["s"]
    r = p["r"]
    curve = np.where(u >= 0.0, np.tanh(u), r * np.tanh(u / r))
    return p["s"] * (p["tail"] * u + (1.0 - p["tail"]) * curve)


def _tape(x, fs, p):
    b1, a1 = _first_order(TAPE_EMPHASIS_HZ, fs, "high")
    pre = x + signal.lfilter(b1, a1, x)
    u = p["g"] * pre / p["s"]
    b2, a2 = _first_order(TAPE_LAG_HZ, fs)
    lag = signal.lfilter(b2, a2, np.tanh(u))
    core = np.tanh(u - TAPE_LAG_AMOUNT * lag)
    # Playback: the inverse of the lag term's and the emphasis's small-signal
    # response, so that quiet material comes back flat.
    y = signal.lfilter(a2, a2 - TAPE_LAG_AMOUNT * b2, core)
    y = signal.lfilter(a1, a1 + b1, y)
    return _lp1(p["s"] * y, TAPE_GAP_LOSS_HZ, fs)


def _iron(x, fs, p):
    y = p["g"] * x
    flux = _lp1(y, IRON_FLUX_HZ, fs)
    y = y - flux + p["phis"] * np.tanh(flux / p["phis"])
    return y / np.sqrt(1.0 + (y / IRON_OUTPUT_LIMIT) ** 2)


def _fuzz(x, fs, p):
    x = x - 0.5 * _lp1(x, FUZZ_BASS_CUT_HZ, fs)
    u = p["g"] * _lp1(x, FUZZ_INPUT_HZ, fs) / p["s"]
    n = p["n"]
    clipped = u / (1.0 + np.abs(u) ** n) ** (1.0 / n)
    y = p["s"] * (p["tail"] * u + (1.0 - p["tail"]) * clipped)
    return _lp1(y, FUZZ_OUTPUT_HZ, fs)


_CIRCUITS = (_tube, _tape, _iron, _fuzz)

# Whether a circuit is odd: its answer to -x is minus its answer to x, so it
# makes no harmonics of even order. Only the tube is not.
ODD = (False, True, True, True)


def render(drive_type, x, fs, params, oversampling):
    """Run circuit drive_type over x (float64 array at rate fs), from rest."""
    x = np.asarray(x, dtype=np.float64)
    up = signal.resample_poly(x, oversampling, 1) if oversampling > 1 else x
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
