"""The level meter's strip and its clip light.

Frame k of the strip lights the bar k / 140 of the way up from the bottom.
Unlit pixels are fully transparent: the meter draws the RMS strip over the
half-opaque peak strip, so the peak shows above the RMS bar, and the dark
well with its unlit segments is printed on the background. The top rows of
every frame stay clear so the clip light behind the strips shows through.
"""

import numpy as np

import palette as P
from canvas import hex_rgb
from layout import CLIP_LIGHT, METER_BAR_TOP, METER_STRIP

SEGMENT = 6   # rows per segment
LIT_ROWS = 4  # lit rows per segment; the rest is the gap


def _bar_colour(fraction):
    """Colour along the bar (0 bottom, 1 top)."""
    if fraction < 0.62:
        return hex_rgb(P.METER_LOW)
    if fraction < 0.86:
        return hex_rgb(P.METER_MID)
    return hex_rgb(P.METER_HIGH)


def bar_rows():
    """Rows of a frame that belong to the bar, bottom row first, each with
    whether it is a lit row (not a gap) and its colour."""
    rows = []
    bar_height = METER_STRIP[2] - METER_BAR_TOP
    for i in range(bar_height):
        row = METER_STRIP[2] - 1 - i
        lit = (i % SEGMENT) < LIT_ROWS
        rows.append((row, lit, _bar_colour((i // SEGMENT * SEGMENT) / float(bar_height))))
    return rows


def meter_strip():
    name, width, frame_height, frames = METER_STRIP
    strip = np.zeros((frame_height * frames, width, 4), dtype=np.uint8)
    rows = bar_rows()
    bar_height = len(rows)
    # Columns shade like a lit tube: brighter in the middle.
    column_gain = [0.78, 1.0, 1.0, 0.78]
    for k in range(frames):
        lit_count = int(round(k * bar_height / float(frames - 1)))
        for i in range(lit_count):
            row, lit, colour = rows[i]
            if not lit:
                continue
            for c in range(width):
                g = column_gain[c]
                strip[k * frame_height + row, c] = [int(round(255 * v * g)) for v in colour] + [255]
    return name, strip


def clip_light():
    name, width, height = CLIP_LIGHT
    img = np.zeros((height, width, 4), dtype=np.uint8)
    img[0, :] = [255, 112, 84, 255]
    img[1, :] = [224, 58, 38, 255]
    return name, img


def all_pictures():
    return [meter_strip(), clip_light()]
