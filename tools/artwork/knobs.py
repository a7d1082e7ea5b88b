"""Film-strip knobs: every frame of the nine knob strips.

Light falls from the top left and stays put; only the parts that turn with
the knob (pointer, grip ridges, lit ring) move from frame to frame. Frame k
of a strip shows the pointer at k / K of the sweep (K from the layout), so
the editor's frame choice puts the pointer where the value is.
"""

import math

import cairo

import palette as P
from canvas import hex_rgb, new_surface, set_colour, stack_frames, surface_to_rgba
from layout import STRIPS, bipolar_frame_position

# Cap colour, pointer colour and ridge count of the turning knobs.
ROTARY_STYLE = {
    "A": {"cap": P.KNOB_BLACK, "ring": P.COPPER, "pointer": P.AMBER, "ridges": 48},
    "B": {"cap": P.OXBLOOD, "ring": P.COPPER, "pointer": P.PRINT, "ridges": 40},
    "C": {"cap": P.SLATE, "ring": P.STEEL_DARK, "pointer": P.PRINT, "ridges": 36},
}


def _shade(colour, factor):
    r, g, b = hex_rgb(colour)
    if factor >= 1.0:
        k = factor - 1.0
        return (r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k)
    return (r * factor, g * factor, b * factor)


def _shadow(ctx, cx, cy, r):
    """Soft contact shadow under a knob, offset down and right."""
    grad = cairo.RadialGradient(cx + r * 0.06, cy + r * 0.12, r * 0.7, cx + r * 0.06, cy + r * 0.12, r * 1.22)
    grad.add_color_stop_rgba(0.0, 0, 0, 0, 0.75)
    grad.add_color_stop_rgba(0.55, 0, 0, 0, 0.28)
    grad.add_color_stop_rgba(1.0, 0, 0, 0, 0.0)
    ctx.set_source(grad)
    ctx.arc(cx + r * 0.06, cy + r * 0.12, r * 1.22, 0, 2 * math.pi)
    ctx.fill()


def _dome(ctx, cx, cy, r, colour, light=1.45, dark=0.55):
    """A disc lit from the top left."""
    grad = cairo.LinearGradient(cx - r * 0.6, cy - r, cx + r * 0.6, cy + r)
    grad.add_color_stop_rgb(0.0, *_shade(colour, light))
    grad.add_color_stop_rgb(0.5, *_shade(colour, 1.0))
    grad.add_color_stop_rgb(1.0, *_shade(colour, dark))
    ctx.set_source(grad)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()


def _polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def draw_rotary(ctx, strip, angle):
    """A console knob: knurled skirt, a coloured cap with a metal ring and a
    pointer line running onto the skirt."""
    style = ROTARY_STYLE[strip.key]
    cx, cy = strip.centre
    r = float(strip.radius)
    _shadow(ctx, cx, cy, r)

    # Skirt with grip ridges that turn with the knob.
    _dome(ctx, cx, cy, r, P.KNOB_EDGE, 1.7, 0.45)
    n = style["ridges"]
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    for i in range(n):
        deg = angle + i * 360.0 / n
        x0, y0 = _polar(cx, cy, r * 0.86, deg)
        x1, y1 = _polar(cx, cy, r * 0.995, deg)
        # Ridges catch the light on the upper left and fall dark below right.
        facing = math.cos(math.radians(deg + 45))
        ctx.set_source_rgba(1, 1, 1, 0.10 + 0.16 * max(0.0, facing))
        ctx.set_line_width(max(1.0, r * 0.035))
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
        x0, y0 = _polar(cx, cy, r * 0.86, deg + 180.0 / n)
        x1, y1 = _polar(cx, cy, r * 0.995, deg + 180.0 / n)
        ctx.set_source_rgba(0, 0, 0, 0.35)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()

    # Metal ring between skirt and cap.
    grad = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
    grad.add_color_stop_rgb(0.0, *_shade(style["ring"], 1.6))
    grad.add_color_stop_rgb(0.5, *_shade(style["ring"], 0.9))
    grad.add_color_stop_rgb(1.0, *_shade(style["ring"], 0.4))
    ctx.set_source(grad)
    ctx.arc(cx, cy, r * 0.84, 0, 2 * math.pi)
    ctx.fill()

    # Cap: a shallow dish, darker at the rim, with a soft top-left sheen.
    _dome(ctx, cx, cy, r * 0.78, style["cap"], 1.35, 0.6)
    sheen = cairo.RadialGradient(cx - r * 0.25, cy - r * 0.35, 0, cx - r * 0.25, cy - r * 0.35, r * 0.7)
    sheen.add_color_stop_rgba(0.0, 1, 1, 1, 0.16)
    sheen.add_color_stop_rgba(1.0, 1, 1, 1, 0.0)
    ctx.set_source(sheen)
    ctx.arc(cx, cy, r * 0.78, 0, 2 * math.pi)
    ctx.fill()

    # Pointer line from the cap's middle onto the skirt, with a dark keyline.
    x0, y0 = _polar(cx, cy, r * 0.22, angle)
    x1, y1 = _polar(cx, cy, r * 0.97, angle)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.set_line_width(r * 0.11)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()
    set_colour(ctx, style["pointer"])
    ctx.set_line_width(r * 0.06)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def draw_selector(ctx, strip, angle):
    """A stepped selector: a round base with a tapered pointer bar on top."""
    cx, cy = strip.centre
    r = float(strip.radius)
    _shadow(ctx, cx, cy, r)
    _dome(ctx, cx, cy, r * 0.86, P.KNOB_EDGE, 1.6, 0.5)

    # The bar, drawn pointing up and turned to the angle.
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(math.radians(angle))
    tip, tail, half_tip, half_tail = r * 1.04, r * 0.8, r * 0.17, r * 0.36
    # Shadow of the bar on the base.
    ctx.save()
    ctx.rotate(-math.radians(angle))
    ctx.translate(r * 0.05, r * 0.08)
    ctx.rotate(math.radians(angle))
    ctx.move_to(-half_tip, -tip)
    ctx.line_to(half_tip, -tip)
    ctx.line_to(half_tail, tail)
    ctx.line_to(-half_tail, tail)
    ctx.close_path()
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill()
    ctx.restore()
    ctx.move_to(-half_tip, -tip)
    ctx.line_to(half_tip, -tip)
    ctx.line_to(half_tail, tail)
    ctx.line_to(-half_tail, tail)
    ctx.close_path()
    ctx.restore()
    # Bar shading stays fixed to the light, not to the bar.
    grad = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
    grad.add_color_stop_rgb(0.0, *_shade(P.BAKELITE, 1.9))
    grad.add_color_stop_rgb(0.45, *_shade(P.BAKELITE, 1.0))
    grad.add_color_stop_rgb(1.0, *_shade(P.BAKELITE, 0.45))
    ctx.set_source(grad)
    ctx.fill_preserve()
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.set_line_width(1.2)
    ctx.stroke()

    # Centre boss.
    _dome(ctx, cx, cy, r * 0.3, P.STEEL_DARK, 1.8, 0.6)

    # Cream index line along the bar.
    x0, y0 = _polar(cx, cy, r * 0.42, angle)
    x1, y1 = _polar(cx, cy, r * 0.98, angle)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    set_colour(ctx, P.PRINT)
    ctx.set_line_width(r * 0.075)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def _arc_path(ctx, cx, cy, r, from_deg, to_deg):
    """Arc between two knob angles (0 up, clockwise), whichever way round."""
    a0, a1 = sorted((from_deg, to_deg))
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, math.radians(a0 - 90), math.radians(a1 - 90))


def draw_small(ctx, strip, angle, lit_from, lit_to):
    """A small knob with a lit ring; the ring glows between two angles."""
    cx, cy = strip.centre
    r = float(strip.radius)
    ring_r, ring_w = 26.0, 4.6

    # Unlit ring track.
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.set_line_width(ring_w + 2.0)
    set_colour(ctx, P.RECESS)
    _arc_path(ctx, cx, cy, ring_r, strip.start_deg - 2, strip.end_deg + 2)
    ctx.stroke()
    ctx.set_line_width(ring_w)
    set_colour(ctx, "#3a2c1e")
    _arc_path(ctx, cx, cy, ring_r, strip.start_deg, strip.end_deg)
    ctx.stroke()
    if abs(lit_to - lit_from) > 1e-6:
        ctx.set_line_width(ring_w + 2.4)
        set_colour(ctx, P.AMBER, 0.28)
        _arc_path(ctx, cx, cy, ring_r, lit_from, lit_to)
        ctx.stroke()
        ctx.set_line_width(ring_w)
        set_colour(ctx, P.AMBER)
        _arc_path(ctx, cx, cy, ring_r, lit_from, lit_to)
        ctx.stroke()

    _shadow(ctx, cx, cy, r)
    _dome(ctx, cx, cy, r, P.KNOB_EDGE, 1.7, 0.45)
    _dome(ctx, cx, cy, r * 0.8, P.KNOB_BLACK, 2.2, 0.7)
    x0, y0 = _polar(cx, cy, r * 0.3, angle)
    x1, y1 = _polar(cx, cy, r * 0.95, angle)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    set_colour(ctx, P.PRINT)
    ctx.set_line_width(2.6)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def frame_angles(strip):
    """(pointer angle, lit-ring start, lit-ring end) for every frame."""
    out = []
    centre_deg = strip.angle_deg(0.5)
    for k in range(strip.frames):
        if strip.key == "BI":
            pos = bipolar_frame_position(k)
            a = strip.angle_deg(pos)
            out.append((a, centre_deg, a))
        else:
            pos = strip.frame_position(k)
            a = strip.angle_deg(pos)
            if strip.key == "REV":
                out.append((a, a, strip.end_deg))
            else:
                out.append((a, strip.start_deg, a))
    return out


def render_frame(strip, angles):
    surface, ctx = new_surface(strip.width, strip.frame_height)
    angle, lit_from, lit_to = angles
    if strip.key in ROTARY_STYLE:
        draw_rotary(ctx, strip, angle)
    elif strip.stepped:
        draw_selector(ctx, strip, angle)
    else:
        draw_small(ctx, strip, angle, lit_from, lit_to)
    return surface_to_rgba(surface)


def render_strip(strip):
    return stack_frames([render_frame(strip, a) for a in frame_angles(strip)])


def all_strips():
    """(file name, RGBA array) for each of the nine strips."""
    return [(s.filename, render_strip(s)) for s in STRIPS.values()]
