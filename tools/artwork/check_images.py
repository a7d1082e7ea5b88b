#!/usr/bin/env -S /usr/bin/python3
"""Checks the committed pictures against what the editor expects of them:
each file's size, the frame layout of the strips and two-state pictures,
the background's opaqueness, and that the strips show what their frames
promise (knob frames differ from one another, the meter fills upward).

Usage: /usr/bin/python3 tools/artwork/check_images.py
Exit status 0 when every check passes; every failure is listed.
"""

import os
import sys

import numpy as np
from PIL import Image

REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
IMAGE_DIR = os.path.join(REPO_ROOT, "resources", "images")
FONT_DIR = os.path.join(REPO_ROOT, "resources", "fonts")

# file: (width, height, frames stacked vertically)
KNOB_STRIPS = {
    "knob_drive.png": (381, 22200, 60),
    "knob_shelf_gain.png": (273, 16800, 60),
    "knob_mid.png": (235, 13440, 60),
    "selector_shelf_freq.png": (281, 828, 4),
    "selector_drive_type.png": (240, 796, 4),
    "selector_mid_freq.png": (218, 1295, 5),
    "knob_trim_bipolar.png": (64, 8320, 130),
    "knob_ring.png": (64, 3840, 60),
    "knob_ring_reverse.png": (64, 3840, 60),
}
TWO_STATE = {
    "switch_toggle.png": (100, 174),
    "switch_ultra.png": (100, 174),
    "switch_power.png": (119, 228),
    "button_save.png": (60, 120),
    "button_delete.png": (60, 120),
    "button_previous.png": (60, 120),
    "button_next.png": (60, 120),
}
METER = ("meter_strip.png", 4, 19740, 141)
CLIP = ("clip_light.png", 4, 2)
BACKGROUND = ("background.png", 1698, 2050)


def frames_of(img, count):
    a = np.asarray(img.convert("RGBA"))
    h = a.shape[0] // count
    return [a[i * h:(i + 1) * h] for i in range(count)]


def _amber(frame):
    """(count, mean x) of the lit-ring pixels of a knob frame."""
    r, g, b, a = (frame[:, :, i].astype(int) for i in range(4))
    mask = (a > 200) & (r > 200) & (g > 110) & (g < 200) & (b < 110)
    count = int(mask.sum())
    mean_x = float(np.nonzero(mask)[1].mean()) if count else 32.0
    return count, mean_x


def check():
    errors = []

    def expect(cond, message):
        if not cond:
            errors.append(message)

    expected = set(KNOB_STRIPS) | set(TWO_STATE) | {METER[0], CLIP[0], BACKGROUND[0]}
    present = {f for f in os.listdir(IMAGE_DIR) if f.endswith(".png")}
    expect(len(expected) == 19, "the set must hold nineteen pictures")
    expect(present == expected, "pictures missing %s, unexpected %s"
           % (sorted(expected - present), sorted(present - expected)))

    def load(name):
        path = os.path.join(IMAGE_DIR, name)
        if not os.path.exists(path):
            return None
        return Image.open(path)

    for name, (w, h, n) in KNOB_STRIPS.items():
        img = load(name)
        if img is None:
            continue
        expect(img.size == (w, h), "%s is %dx%d, expected %dx%d" % (name, img.width, img.height, w, h))
        expect(h % n == 0, "%s height %d is not a multiple of %d frames" % (name, h, n))
        expect(img.mode == "RGBA", "%s should carry alpha, is %s" % (name, img.mode))
        if img.size != (w, h):
            continue
        frames = frames_of(img, n)
        expect(all(f[:, :, 3].max() > 0 for f in frames), "%s has an empty frame" % name)
        same = [i for i in range(1, n) if np.array_equal(frames[i], frames[i - 1])]
        # Frames past the frame scale may repeat the end of the sweep, and the
        # bipolar strip repeats its centre at frame 65.
        allowed = {"knob_shelf_gain.png": [59], "knob_ring.png": [59], "knob_ring_reverse.png": [59]}
        expect(same == allowed.get(name, []), "%s: frames %s repeat their predecessor" % (name, same))
        if name == "knob_trim_bipolar.png":
            expect(np.array_equal(frames[0], frames[65]), "bipolar strip: frame 65 must repeat frame 0")
            # The lit ring grows from the top out to the left over frames
            # 1..64 and out to the right over frames 66..129.
            lit = [_amber(f) for f in frames]
            left = all(lit[k][1] < 31.5 for k in range(1, 65))
            right = all(lit[k][1] > 31.5 for k in range(66, 130))
            expect(left and right, "bipolar strip: ring lit on the wrong side")
            grows = all(lit[k][0] < lit[k + 1][0] for k in list(range(1, 64)) + list(range(66, 129)))
            expect(grows, "bipolar strip: lit ring must grow frame by frame on each side")
            expect(lit[0][0] == 0 and lit[65][0] == 0, "bipolar strip: centre frames must show no lit ring")

    for name, (w, h) in TWO_STATE.items():
        img = load(name)
        if img is None:
            continue
        expect(img.size == (w, h), "%s is %dx%d, expected %dx%d" % (name, img.width, img.height, w, h))
        expect(h % 2 == 0, "%s height must be even" % name)
        if img.size == (w, h):
            upper, lower = frames_of(img, 2)
            expect(not np.array_equal(upper, lower), "%s: both halves are the same" % name)

    name, w, h, n = METER
    img = load(name)
    if img is not None:
        expect(img.size == (w, h), "%s is %dx%d, expected %dx%d" % (name, img.width, img.height, w, h))
        expect(h // n == 140 and h % n == 0, "%s must hold %d frames of 140 rows" % (name, n))
        if img.size == (w, h):
            lit = [int((f[:, :, 3] > 0).sum()) for f in frames_of(img, n)]
            expect(lit[0] == 0, "meter frame 0 must be dark")
            expect(all(a <= b for a, b in zip(lit, lit[1:])), "meter frames must light up monotonically")
            expect(lit[-1] > lit[n // 2] > 0, "meter frame 140 must be the fullest")

    name, w, h = CLIP
    img = load(name)
    if img is not None:
        expect(img.size == (w, h), "%s is %dx%d, expected %dx%d" % (name, img.width, img.height, w, h))

    name, w, h = BACKGROUND
    img = load(name)
    if img is not None:
        expect(img.size == (w, h), "%s is %dx%d, expected %dx%d" % (name, img.width, img.height, w, h))
        expect(img.mode == "RGB", "%s must be RGB without alpha, is %s" % (name, img.mode))

    expect(os.path.exists(os.path.join(FONT_DIR, "Manrope-SemiBold.ttf")), "font file missing")
    expect(os.path.exists(os.path.join(FONT_DIR, "OFL.txt")), "font licence missing")
    return errors


def main():
    errors = check()
    for e in errors:
        print("FAIL:", e)
    print("%d problem(s)" % len(errors) if errors else "all pictures as expected")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
