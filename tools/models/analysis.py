"""Measures of a drive stage's output that the calibration, the report and the
plug-in check share: harmonics and aliases of a sine, the small-signal
transfer function and its narrow peaks, and levels."""

import numpy as np
from scipy import signal

BAND_HZ = (20.0, 20000.0)


def db(power_ratio):
    return 10.0 * np.log10(np.maximum(power_ratio, 1e-30))


def rms_db(x):
    return db(np.mean(np.square(x, dtype=np.float64)))


def sine(freq, level_db, seconds, fs):
    """A sine of peak level level_db dBFS."""
    t = np.arange(int(round(seconds * fs))) / fs
    return 10.0 ** (level_db / 20.0) * np.sin(2.0 * np.pi * freq * t)


def _spectrum(y):
    return np.abs(np.fft.rfft(y * np.hanning(len(y))))


def harmonics_dbc(y, freq, fs, count=9):
    """Harmonics 2..count of a sine of whole-Hz frequency `freq` in the last
    second of y (dB against the fundamental); harmonics at or above half the
    rate are left out."""
    spectrum = _spectrum(y[-int(fs):])
    freq = int(round(freq))
    return np.array([20.0 * np.log10(max(spectrum[k * freq], 1e-30) / spectrum[freq])
                     for k in range(2, count + 1) if k * freq < fs / 2])


def thd_db(y, freq, fs):
    return db(np.sum(10.0 ** (harmonics_dbc(y, freq, fs) / 10.0)))


def largest_alias_dbc(y, freq, fs, band=BAND_HZ):
    """The largest component in the band of the last second of y that is
    neither the sine's fundamental nor one of its harmonics (dB against the
    fundamental): what the stage folded back from above half the rate."""
    spectrum = _spectrum(y[-int(fs):])
    freq = int(round(freq))
    keep = np.zeros(len(spectrum), dtype=bool)
    keep[int(band[0]):int(min(band[1], fs / 2)) + 1] = True
    for k in range(1, int(fs / 2 / freq) + 1):
        keep[max(k * freq - 3, 0):k * freq + 4] = False
    return 20.0 * np.log10(np.max(spectrum[keep]) / spectrum[freq])


def transfer_power(x, y, fs):
    """|H(f)|^2 of y against x, by averaged cross-spectra with a resolution of
    about 6 Hz. Returns (frequencies, power)."""
    nperseg = 1 << int(np.ceil(np.log2(fs / 6.0)))
    f, pxy = signal.csd(x, y, fs=fs, nperseg=nperseg)
    _, pxx = signal.welch(x, fs=fs, nperseg=nperseg)
    return f, np.abs(pxy / pxx) ** 2


def in_band(f, fs, band=BAND_HZ):
    return (f >= band[0]) & (f <= min(band[1], 0.45 * fs))


def narrow_peak_db(f, power, fs):
    """How far the response rises above its own 1-octave average anywhere in
    the band (dB)."""
    worst = -np.inf
    for i in np.flatnonzero(in_band(f, fs)):
        around = (f >= f[i] / np.sqrt(2.0)) & (f <= f[i] * np.sqrt(2.0)) & (f > 0)
        worst = max(worst, db(power[i] / np.mean(power[around])))
    return float(worst)


def white_noise(seconds, level_db, fs, seed):
    """Uniform white noise at RMS level level_db dBFS."""
    rng = np.random.default_rng(seed)
    return np.sqrt(3.0) * 10.0 ** (level_db / 20.0) * rng.uniform(-1.0, 1.0, int(seconds * fs))
