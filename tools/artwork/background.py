"""The window's background: the face plate with its section plates, every
label and scale, the wells of the meters and the preset display.

Everything is placed from the control rectangles and the knob geometry in
layout.py, so each scale lines up with the pointer angles of its strip.
"""

import math

import cairo
import numpy as np

import palette as P
from canvas import (cap_height, draw_text, hex_rgb, new_surface, rgba_to_surface, set_colour, surface_to_rgba,
                    text_width)
from layout import (ART_H, ART_W, KNOB_STRIP, METER_BAR_TOP, METER_STRIP, RECTS, STRIPS,
                    knob_centre, knob_point, knob_scale)
from meter import bar_rows

# Print sizes in artwork pixels. The window opens at about a third of the
# artwork's size and can shrink to a quarter: the smallest print (30) still
# comes out at 10 screen pixels at the opening size, and the knob labels and
# drive types stay at 8 or more at the smallest size.
TITLE_SIZE = 40
LABEL_SIZE = 36
SCALE_SIZE = 32
SMALL_SIZE = 30

# Names of the four drive types, in order of the selector's positions.
DRIVE_TYPES = ["TUBE", "TAPE", "IRON", "FUZZ"]

# Section plates (x, y, w, h, title); titles sit in each plate's top left.
PLATES = [
    (30, 228, 535, 200, None),
    (30, 440, 535, 822, "DRIVE"),
    (30, 1278, 535, 472, "FILTERS"),
    (30, 1766, 535, 134, None),
    (585, 222, 525, 826, "HIGH BAND"),
    (585, 1060, 525, 840, "LOW SHELF"),
    (1130, 222, 538, 826, "HIGH MIDS"),
    (1130, 1060, 538, 840, "LOW MIDS"),
]


def _rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def _brushed_face():
    """The face's base: warm dark paint with faint horizontal brushing and a
    gentle falloff towards the edges. Fixed seed: the same every run."""
    rng = np.random.RandomState(1698)
    rows = rng.normal(0.0, 1.0, ART_H)
    # Smooth the row noise a little so the streaks read as brushing.
    kernel = np.array([0.25, 0.5, 0.25])
    rows = np.convolve(rows, kernel, mode="same") * 2.2
    base = np.array(hex_rgb(P.PANEL)) * 255.0
    yy, xx = np.mgrid[0:ART_H, 0:ART_W].astype(np.float64)
    dx = (xx - ART_W / 2.0) / (ART_W / 2.0)
    dy = (yy - ART_H * 0.42) / (ART_H / 2.0)
    falloff = 1.0 - 0.22 * np.clip(dx * dx * 0.6 + dy * dy * 0.5, 0, 1)
    rgba = np.zeros((ART_H, ART_W, 4), dtype=np.uint8)
    for c in range(3):
        rgba[:, :, c] = np.clip(base[c] * falloff + rows[:, None], 0, 255).round().astype(np.uint8)
    rgba[:, :, 3] = 255
    return rgba_to_surface(rgba)


def _screw(ctx, x, y, r=9, turn=30):
    ctx.arc(x + 1, y + 2, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.fill()
    grad = cairo.LinearGradient(x - r, y - r, x + r, y + r)
    grad.add_color_stop_rgb(0, *hex_rgb("#8d877e"))
    grad.add_color_stop_rgb(1, *hex_rgb("#2f2c29"))
    ctx.set_source(grad)
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.fill()
    a = math.radians(turn)
    ctx.set_line_width(2.2)
    ctx.set_source_rgba(0.05, 0.04, 0.03, 0.9)
    ctx.move_to(x - r * 0.7 * math.cos(a), y - r * 0.7 * math.sin(a))
    ctx.line_to(x + r * 0.7 * math.cos(a), y + r * 0.7 * math.sin(a))
    ctx.stroke()


def _plate(ctx, x, y, w, h, title):
    """A raised section plate with a fine edge and its printed title."""
    _rounded_rect(ctx, x + 2, y + 4, w, h, 14)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill()
    _rounded_rect(ctx, x, y, w, h, 14)
    grad = cairo.LinearGradient(0, y, 0, y + h)
    grad.add_color_stop_rgba(0, *hex_rgb(P.PANEL_LIGHT, 0.92))
    grad.add_color_stop_rgba(1, *hex_rgb("#241f1b", 0.92))
    ctx.set_source(grad)
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    set_colour(ctx, P.PANEL_EDGE)
    ctx.stroke()
    # Top highlight line.
    ctx.move_to(x + 14, y + 1.5)
    ctx.line_to(x + w - 14, y + 1.5)
    ctx.set_source_rgba(1, 0.95, 0.85, 0.08)
    ctx.set_line_width(1)
    ctx.stroke()
    if title:
        draw_text(ctx, title, x + 26, y + 38, TITLE_SIZE, P.PRINT, align="left", tracking=5)
        tw = _title_width(title)
        ctx.move_to(x + 26 + tw + 18, y + 38)
        ctx.line_to(x + w - 26 if title not in ("HIGH BAND", "LOW SHELF", "HIGH MIDS", "LOW MIDS")
                    else _rule_end(x, y, w), y + 38)
        set_colour(ctx, P.AMBER_DEEP, 0.8)
        ctx.set_line_width(2)
        ctx.stroke()
    for sx, sy in ((x + 14, y + 14), (x + w - 14, y + 14), (x + 14, y + h - 14), (x + w - 14, y + h - 14)):
        _screw(ctx, sx, sy, 5, 20 + (sx * 7 + sy * 3) % 120)


def _title_width(title):
    return text_width(title, TITLE_SIZE, 5)


def _rule_end(x, y, w):
    """The band plates carry their IN switch at the top right; the title
    rule stops short of it."""
    return x + w - 150


def _ticks(ctx, name, positions, inner, outer, width, colour=P.TICK, alpha=1.0):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(width)
    set_colour(ctx, colour, alpha)
    for p in positions:
        x0, y0 = knob_point(name, p, inner)
        x1, y1 = knob_point(name, p, outer)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()


def _label_at(ctx, name, position, radius, text, size, colour):
    """Sets text outside knob `name` at a sweep position, its nearest edge
    (not its middle) on the radius, so large print keeps clear of the ticks
    whichever side of the knob it is on."""
    strip = STRIPS[KNOB_STRIP[name]]
    x, y = knob_point(name, position, radius)
    a = math.radians(strip.angle_deg(position))
    x += text_width(text, size) / 2.0 * math.sin(a)
    y -= cap_height(size) / 2.0 * math.cos(a)
    draw_text(ctx, text, x, y, size, colour)


def _numbers(ctx, name, marks, radius, size, colour=P.PRINT_DIM):
    for p, text in marks:
        _label_at(ctx, name, p, radius, text, size, colour)


def _gain_scale(ctx, name, span, major, step, radius=1.32, size=SCALE_SIZE):
    """dB scale from -span to +span: minor ticks every `step`, numbers every
    `major` dB, the centre mark in amber."""
    count = int(round(2 * span / step))
    minor = [i / float(count) for i in range(count + 1)]
    _ticks(ctx, name, minor, 1.07, 1.15, 2.0, alpha=0.55)
    marks = []
    v = -span
    while v <= span + 1e-9:
        p = (v + span) / (2.0 * span)
        marks.append((p, ("+%g" % v) if v > 0 else "%g" % v))
        v += major
    _ticks(ctx, name, [p for p, _ in marks], 1.07, 1.24, 3.0)
    _ticks(ctx, name, [0.5], 1.07, 1.26, 4.0, colour=P.AMBER)
    _numbers(ctx, name, marks, radius, size)


def _selector_scale(ctx, name, labels, radii, size=LABEL_SIZE, colour=P.PRINT):
    """Ticks and labels of a stepped selector; radii gives each label's
    distance (one number for all, or one per position)."""
    strip = STRIPS[KNOB_STRIP[name]]
    positions = [strip.frame_position(k) for k in range(strip.scale + 1)]
    _ticks(ctx, name, positions, 1.02, 1.22, 3.5)
    if not isinstance(radii, (tuple, list)):
        radii = [radii] * len(labels)
    for p, text, radius in zip(positions, labels, radii):
        _label_at(ctx, name, p, radius, text, size, colour)


def _small_ring_marks(ctx, name):
    """End dots for the small ring knobs."""
    for p in (0.0, 1.0):
        x, y = knob_point(name, p, 1.95)
        ctx.arc(x, y, 2.2, 0, 2 * math.pi)
        set_colour(ctx, P.PRINT_DIM)
        ctx.fill()


def _recess(ctx, x, y, w, h, r=8):
    """A dark well sunk into the face, shadowed on its upper edge."""
    _rounded_rect(ctx, x, y, w, h, r)
    set_colour(ctx, P.RECESS)
    ctx.fill()
    _rounded_rect(ctx, x, y, w, h, r)
    grad = cairo.LinearGradient(0, y, 0, y + h)
    grad.add_color_stop_rgba(0, 0, 0, 0, 0.6)
    grad.add_color_stop_rgba(0.25, 0, 0, 0, 0.0)
    ctx.set_source(grad)
    ctx.fill()
    _rounded_rect(ctx, x - 1, y - 1, w + 2, h + 2, r + 1)
    ctx.set_source_rgba(1, 0.95, 0.85, 0.10)
    ctx.set_line_width(1.2)
    ctx.stroke()


def _header(ctx):
    # Product name and maker.
    draw_text(ctx, "TALV", 58, 100, 92, P.PRINT, align="left", valign="baseline", tracking=14)
    draw_text(ctx, "Orvenmark", 62, 150, 30, P.AMBER, align="left", valign="baseline", tracking=4)
    ctx.move_to(58, 174)
    ctx.line_to(560, 174)
    set_colour(ctx, P.AMBER_DEEP, 0.7)
    ctx.set_line_width(2)
    ctx.stroke()

    # Preset display: plain and dark for the preset name in white.
    x, y, w, h = RECTS["presetBox"]
    _recess(ctx, x, y, w, h, 10)
    draw_text(ctx, "PRESET", x + w / 2.0, y + h + 26, SMALL_SIZE, P.PRINT_DIM, tracking=4)

    # Well behind the four preset keys.
    _recess(ctx, 988, 52, 238, 70, 9)

    # Trims and mix.
    for name, text in (("intrimKnob", "IN"), ("outtrimKnob", "OUT"), ("drymixKnob", "MIX")):
        cx, cy = knob_centre(name)
        draw_text(ctx, text, cx, 146, SMALL_SIZE, P.PRINT, tracking=2)
        _small_ring_marks(ctx, name)
    x0 = RECTS["intrimKnob"][0] - 12
    x1 = RECTS["drymixKnob"][0] + RECTS["drymixKnob"][2] + 12
    ctx.move_to(x0, 174)
    ctx.line_to(x1, 174)
    set_colour(ctx, P.AMBER_DEEP, 0.7)
    ctx.set_line_width(2)
    ctx.stroke()


def _meters(ctx):
    lx, ly, lw, lh = RECTS["meterLeft"]
    rx = RECTS["meterRight"][0]
    _recess(ctx, lx - 10, ly - 10, rx + lw - lx + 20, lh + 20, 8)
    frame_h = METER_STRIP[2]
    sy = lh / float(frame_h)
    for name in ("meterLeft", "meterRight"):
        x, y, w, h = RECTS[name]
        # Unlit segments, matching the lit rows of the strip.
        for row, lit, colour in bar_rows():
            if lit:
                ctx.rectangle(x, y + row * sy, w, sy)
                ctx.set_source_rgba(colour[0], colour[1], colour[2], 0.13)
                ctx.fill()
        # Unlit clip lamp behind the strip's clear top rows.
        ctx.rectangle(x, y + 3, w, 15)
        set_colour(ctx, P.RED_DEEP, 0.55)
        ctx.fill()
    for name, text in (("meterLeft", "L"), ("meterRight", "R")):
        x, y, w, h = RECTS[name]
        draw_text(ctx, text, x + w / 2.0, y + h + 32, SMALL_SIZE, P.PRINT_DIM)

    # Right of the well: the clip lamp's name level with the lamp, then two
    # dB marks. The bar is linear in level and full at half scale (-6 dB),
    # where the clip lamp takes over, so the marks sit lower down.
    x = RECTS["meterRight"][0] + lw + 16
    draw_text(ctx, "CLIP", x, ly + 10.5 * sy, SMALL_SIZE, P.RED_PRINT, align="left", tracking=1)
    bar_h = frame_h - METER_BAR_TOP
    for db in (-12, -24):
        frames = (10 ** (db / 20.0)) * 2 * (METER_STRIP[3] - 1)
        lit = min(frames, METER_STRIP[3] - 1) / float(METER_STRIP[3] - 1) * bar_h
        yy = ly + (frame_h - lit) * sy
        draw_text(ctx, "%d" % db, x, yy, SMALL_SIZE, P.PRINT_DIM, align="left")


def _drive_section(ctx):
    # Power.
    x, y, w, h = RECTS["powerButton"]
    draw_text(ctx, "POWER", x + w + 26, y + h / 2.0, LABEL_SIZE, P.PRINT, align="left", tracking=4)
    _meters(ctx)

    # The outer two names sit lower and closer in: the meter well is on the
    # left and the drive switch on the right.
    _selector_scale(ctx, "driveTypeKnob", DRIVE_TYPES, (1.35, 1.55, 1.55, 1.35), SCALE_SIZE)
    x, y, w, h = RECTS["DriveButton"]
    draw_text(ctx, "ON", x + w / 2.0, y + h + 18, SMALL_SIZE, P.PRINT, tracking=3)
    draw_text(ctx, "TYPE", knob_centre("driveTypeKnob")[0], y + h + 18, SMALL_SIZE, P.PRINT_DIM, tracking=3)

    # Drive amount 0..10.
    name = "driveKnob"
    _ticks(ctx, name, [i / 20.0 for i in range(21)], 1.06, 1.13, 2.0, alpha=0.55)
    _ticks(ctx, name, [i / 10.0 for i in range(11)], 1.06, 1.2, 3.5)
    _numbers(ctx, name, [(i / 10.0, str(i)) for i in range(11)], 1.27, 34, P.PRINT)


def _filter_section(ctx):
    for name, text, marks in (
        ("hpKnob", "HP", [(0.0, "20"), (0.5, "60"), (1.0, "100")]),
        ("lpKnob", "LP", [(0.0, "8k"), (0.5, "14k"), (1.0, "20k")]),
    ):
        _ticks(ctx, name, [i / 10.0 for i in range(11)], 1.1, 1.25, 2.0, alpha=0.6)
        _ticks(ctx, name, [0.0, 0.5, 1.0], 1.1, 1.34, 3.0)
        _numbers(ctx, name, marks, 1.42, SMALL_SIZE)
        # The name on the left with its unit under it.
        cx, cy = knob_centre(name)
        draw_text(ctx, text, 120, cy - 8, LABEL_SIZE + 4, P.PRINT, tracking=3)
        draw_text(ctx, "Hz", 120, cy + 36, SMALL_SIZE, P.PRINT_DIM)
    x, y, w, h = RECTS["LPHPButton"]
    draw_text(ctx, "IN", x + w / 2.0, y + h + 18, SMALL_SIZE, P.PRINT, tracking=3)

    x, y, w, h = RECTS["ultraButton"]
    draw_text(ctx, "ULTRA", x + w + 30, y + h / 2.0, LABEL_SIZE, P.PRINT, align="left", tracking=4)


def _band(ctx, switch, gain, span, major, step, freq, freq_labels, q=None):
    x, y, w, h = RECTS[switch]
    draw_text(ctx, "IN", x + w / 2.0, y + h + 18, SMALL_SIZE, P.PRINT, tracking=3)
    _gain_scale(ctx, gain, span, major, step)
    gx, gy = knob_centre(gain)
    gs = STRIPS[KNOB_STRIP[gain]]
    draw_text(ctx, "dB", gx, gy + gs.radius * knob_scale(gain) * 1.6, SMALL_SIZE, P.PRINT_DIM)
    _selector_scale(ctx, freq, freq_labels, 1.4, SCALE_SIZE)
    fx, fy = knob_centre(freq)
    fs = STRIPS[KNOB_STRIP[freq]]
    draw_text(ctx, "FREQ", fx, fy + fs.radius * knob_scale(freq) + 24, SMALL_SIZE, P.PRINT_DIM, tracking=3)
    if q:
        _ticks(ctx, q, [i / 10.0 for i in range(11)], 1.12, 1.3, 1.6, alpha=0.6)
        qx, qy = knob_centre(q)
        draw_text(ctx, "Q", qx + 64, qy - 2, LABEL_SIZE, P.PRINT)


def render():
    surface, ctx = new_surface(ART_W, ART_H)
    ctx.set_source_surface(_brushed_face(), 0, 0)
    ctx.paint()

    # Outer bevel of the face.
    ctx.rectangle(3, 3, ART_W - 6, ART_H - 6)
    ctx.set_source_rgba(1, 0.95, 0.85, 0.07)
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.rectangle(1, 1, ART_W - 2, ART_H - 2)
    ctx.set_source_rgba(0, 0, 0, 0.8)
    ctx.set_line_width(2)
    ctx.stroke()
    for sx, sy in ((18, 18), (ART_W - 18, 18), (18, ART_H - 18), (ART_W - 18, ART_H - 18)):
        _screw(ctx, sx, sy, 9, 35)

    for x, y, w, h, title in PLATES:
        _plate(ctx, x, y, w, h, title)

    _header(ctx)
    _drive_section(ctx)
    _filter_section(ctx)
    _band(ctx, "HFButton", "HFKnob", 16, 8, 2, "HFFreqKnob", ["5k", "8k", "10k\u00b1", "18k"])
    _band(ctx, "LFButton", "LFKnob", 16, 8, 2, "LFFreqKnob", ["114", "235", "404", "610"])
    _band(ctx, "HMButton", "HMKnob", 10, 5, 1, "HMFreqKnob", ["800", "1.5k", "3k", "5k", "8k"], "HMQKnob")
    _band(ctx, "LMButton", "LMKnob", 10, 5, 1, "LMFreqKnob", ["180", "240", "500", "700", "1k"], "LMQKnob")

    # Maker's plate at the foot.
    draw_text(ctx, "ORVENMARK", ART_W / 2.0, 1975, SMALL_SIZE, P.PRINT_DIM, tracking=12)
    ctx.move_to(ART_W / 2.0 - 330, 1975)
    ctx.line_to(ART_W / 2.0 - 140, 1975)
    ctx.move_to(ART_W / 2.0 + 140, 1975)
    ctx.line_to(ART_W / 2.0 + 330, 1975)
    set_colour(ctx, P.AMBER_DEEP, 0.6)
    ctx.set_line_width(2)
    ctx.stroke()

    rgba = surface_to_rgba(surface)
    rgba[:, :, 3] = 255
    return "background.png", rgba
