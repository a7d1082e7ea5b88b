"""Two-state pictures: the switches (upper half off, lower half on) and the
preset buttons (upper half normal, lower half pressed)."""

import math

import cairo
import numpy as np

import palette as P
from canvas import hex_rgb, new_surface, set_colour, surface_to_rgba
from layout import BUTTONS, SWITCH_POWER, SWITCH_TOGGLE, SWITCH_ULTRA


def _rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def _plate(ctx, x, y, w, h, r=7):
    """A dark screwed-on escutcheon with a light top edge."""
    _rounded_rect(ctx, x + 1, y + 2, w, h, r)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.fill()
    _rounded_rect(ctx, x, y, w, h, r)
    grad = cairo.LinearGradient(0, y, 0, y + h)
    grad.add_color_stop_rgb(0, *hex_rgb("#2c2622"))
    grad.add_color_stop_rgb(1, *hex_rgb("#171412"))
    ctx.set_source(grad)
    ctx.fill_preserve()
    ctx.set_line_width(1.2)
    ctx.set_source_rgba(1, 1, 1, 0.08)
    ctx.stroke()


def _lamp(ctx, cx, cy, r, colour, deep, lit):
    """A jewel lamp in a steel bezel; lit lamps glow past their rim."""
    ctx.arc(cx, cy, r + 2.5, 0, 2 * math.pi)
    grad = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
    grad.add_color_stop_rgb(0, *hex_rgb(P.STEEL_LIGHT))
    grad.add_color_stop_rgb(1, *hex_rgb(P.STEEL_DARK))
    ctx.set_source(grad)
    ctx.fill()
    if lit:
        glow = cairo.RadialGradient(cx, cy, r * 0.5, cx, cy, r * 2.2)
        glow.add_color_stop_rgba(0, *hex_rgb(colour, 0.55))
        glow.add_color_stop_rgba(1, *hex_rgb(colour, 0.0))
        ctx.set_source(glow)
        ctx.arc(cx, cy, r * 2.2, 0, 2 * math.pi)
        ctx.fill()
        lens = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.3, 0, cx, cy, r)
        lens.add_color_stop_rgb(0, 1, 0.97, 0.85)
        lens.add_color_stop_rgb(0.45, *hex_rgb(colour))
        lens.add_color_stop_rgb(1, *hex_rgb(deep))
    else:
        lens = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.3, 0, cx, cy, r)
        lens.add_color_stop_rgb(0, *[c * 0.55 for c in hex_rgb(deep)])
        lens.add_color_stop_rgb(1, *[c * 0.25 for c in hex_rgb(deep)])
    ctx.set_source(lens)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()
    # Facet glint.
    ctx.set_source_rgba(1, 1, 1, 0.55 if lit else 0.25)
    ctx.arc(cx - r * 0.35, cy - r * 0.38, r * 0.22, 0, 2 * math.pi)
    ctx.fill()


def _toggle(ctx, cx, cy, scale, up):
    """A chrome bat-handle toggle on a nut, thrown up or down."""
    s = scale
    # Hex nut.
    ctx.save()
    ctx.translate(cx, cy)
    for i in range(6):
        a = math.radians(30 + 60 * i)
        (ctx.move_to if i == 0 else ctx.line_to)(15 * s * math.cos(a), 15 * s * math.sin(a))
    ctx.close_path()
    grad = cairo.LinearGradient(-15 * s, -15 * s, 15 * s, 15 * s)
    grad.add_color_stop_rgb(0, *hex_rgb(P.STEEL_LIGHT))
    grad.add_color_stop_rgb(1, *hex_rgb(P.STEEL_DARK))
    ctx.set_source(grad)
    ctx.fill_preserve()
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.set_line_width(1)
    ctx.stroke()
    # Bushing hole.
    ctx.arc(0, 0, 7.5 * s, 0, 2 * math.pi)
    ctx.set_source_rgb(0.07, 0.06, 0.05)
    ctx.fill()
    direction = -1 if up else 1
    length = 30 * s
    tip = (0, direction * length)
    # Shadow of the handle.
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.set_line_width(8 * s)
    ctx.move_to(3 * s, 4 * s)
    ctx.line_to(tip[0] + 3 * s, tip[1] + 4 * s)
    ctx.stroke()
    # Tapered handle: wide at the pivot, narrow at the ball.
    ctx.move_to(-5.5 * s, 0)
    ctx.line_to(-3.2 * s, tip[1])
    ctx.line_to(3.2 * s, tip[1])
    ctx.line_to(5.5 * s, 0)
    ctx.close_path()
    grad = cairo.LinearGradient(-6 * s, 0, 6 * s, 0)
    grad.add_color_stop_rgb(0, *hex_rgb(P.STEEL_DARK))
    grad.add_color_stop_rgb(0.35, *hex_rgb("#f4f1ec"))
    grad.add_color_stop_rgb(1, *hex_rgb(P.STEEL_DARK))
    ctx.set_source(grad)
    ctx.fill()
    # Ball end.
    ball = cairo.RadialGradient(tip[0] - 2 * s, tip[1] - 2 * s, 0, tip[0], tip[1], 6 * s)
    ball.add_color_stop_rgb(0, 1, 1, 1)
    ball.add_color_stop_rgb(0.6, *hex_rgb("#bdb7ae"))
    ball.add_color_stop_rgb(1, *hex_rgb(P.STEEL_DARK))
    ctx.set_source(ball)
    ctx.arc(tip[0], tip[1], 5.6 * s, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def _two_states(width, half, draw):
    """Stacks draw(ctx, state) for state False (upper) and True (lower)."""
    halves = []
    for state in (False, True):
        surface, ctx = new_surface(width, half)
        draw(ctx, state)
        halves.append(surface_to_rgba(surface))
    return np.concatenate(halves, axis=0)


def toggle_switch():
    name, w, h = SWITCH_TOGGLE

    def draw(ctx, on):
        _plate(ctx, 5, 8, 90, 71)
        _toggle(ctx, 35, 44, 1.0, on)
        _lamp(ctx, 73, 44, 8, P.AMBER, P.AMBER_DEEP, on)

    return name, _two_states(w, h // 2, draw)


def power_switch():
    name, w, h = SWITCH_POWER

    def draw(ctx, on):
        _plate(ctx, 5, 10, 109, 94, 9)
        _toggle(ctx, 42, 57, 1.25, on)
        _lamp(ctx, 88, 57, 11, P.RED, P.RED_DEEP, on)

    return name, _two_states(w, h // 2, draw)


def ultra_switch():
    """An illuminated push button with a lamp window across its cap."""
    name, w, h = SWITCH_ULTRA

    def draw(ctx, on):
        _plate(ctx, 5, 8, 90, 71)
        x, y, cw, ch = 13, 20, 74, 46
        if on:
            glow = cairo.RadialGradient(50, 43, 10, 50, 43, 50)
            glow.add_color_stop_rgba(0, *hex_rgb(P.AMBER, 0.5))
            glow.add_color_stop_rgba(1, *hex_rgb(P.AMBER, 0.0))
            ctx.set_source(glow)
            _rounded_rect(ctx, 7, 10, 86, 67, 6)
            ctx.fill()
        _rounded_rect(ctx, x - 2, y - 2, cw + 4, ch + 4, 6)
        ctx.set_source_rgb(0.05, 0.045, 0.04)
        ctx.fill()
        _rounded_rect(ctx, x, y, cw, ch, 5)
        grad = cairo.LinearGradient(0, y, 0, y + ch)
        if on:
            grad.add_color_stop_rgb(0, 1.0, 0.86, 0.55)
            grad.add_color_stop_rgb(0.5, *hex_rgb(P.AMBER))
            grad.add_color_stop_rgb(1, *hex_rgb(P.AMBER_DEEP))
        else:
            grad.add_color_stop_rgb(0, *hex_rgb("#4a3f35"))
            grad.add_color_stop_rgb(1, *hex_rgb("#231d19"))
        ctx.set_source(grad)
        ctx.fill()
        # A lamp window across the cap instead of lettering, which would be
        # too small to read at the window's usual sizes; the face prints the
        # switch's name beside it.
        _rounded_rect(ctx, 50 - 22, y + ch / 2.0 - 5, 44, 10, 4)
        if on:
            ctx.set_source_rgba(1.0, 0.97, 0.85, 0.95)
        else:
            ctx.set_source_rgba(0.05, 0.04, 0.035, 0.85)
        ctx.fill()

    return name, _two_states(w, h // 2, draw)


def _key_cap(ctx, x, y, w, h, pressed):
    """A small square hardware key; pressed keys sit lower and darker."""
    if not pressed:
        _rounded_rect(ctx, x + 1, y + 3, w, h, 5)
        ctx.set_source_rgba(0, 0, 0, 0.55)
        ctx.fill()
    dy = 1.5 if pressed else 0
    _rounded_rect(ctx, x, y + dy, w, h, 5)
    grad = cairo.LinearGradient(0, y, 0, y + h)
    top, bottom = ("#2a2420", "#1a1614") if pressed else ("#4a4039", "#231e1b")
    grad.add_color_stop_rgb(0, *hex_rgb(top))
    grad.add_color_stop_rgb(1, *hex_rgb(bottom))
    ctx.set_source(grad)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(0, 0, 0, 0.7)
    ctx.stroke()
    return dy


def _symbol_colour(ctx, pressed):
    set_colour(ctx, P.AMBER if pressed else P.PRINT)


def _arrow(ctx, cx, cy, pointing_left):
    d = -1 if pointing_left else 1
    ctx.move_to(cx + d * 7, cy)
    ctx.line_to(cx - d * 6, cy - 9)
    ctx.line_to(cx - d * 6, cy + 9)
    ctx.close_path()
    ctx.fill()


def _floppy(ctx, cx, cy):
    """A diskette: body with a cut corner, shutter and label."""
    x0, y0, s = cx - 11, cy - 11, 22
    ctx.move_to(x0, y0)
    ctx.line_to(x0 + s - 5, y0)
    ctx.line_to(x0 + s, y0 + 5)
    ctx.line_to(x0 + s, y0 + s)
    ctx.line_to(x0, y0 + s)
    ctx.close_path()
    ctx.fill()
    ctx.set_operator(cairo.OPERATOR_DEST_OUT)
    ctx.rectangle(x0 + 5, y0 + 1.5, 10, 6)
    ctx.fill()
    ctx.rectangle(x0 + 4, y0 + 12, 14, 8)
    ctx.fill()
    ctx.set_operator(cairo.OPERATOR_OVER)
    ctx.rectangle(x0 + 11.5, y0 + 2.5, 2.5, 4)
    ctx.fill()


def _bin(ctx, cx, cy):
    """A waste bin: lid with handle and a ribbed body."""
    ctx.rectangle(cx - 11, cy - 9, 22, 2.6)
    ctx.fill()
    ctx.rectangle(cx - 4, cy - 12, 8, 3)
    ctx.fill()
    ctx.move_to(cx - 9, cy - 5)
    ctx.line_to(cx + 9, cy - 5)
    ctx.line_to(cx + 7, cy + 12)
    ctx.line_to(cx - 7, cy + 12)
    ctx.close_path()
    ctx.fill()
    ctx.set_operator(cairo.OPERATOR_DEST_OUT)
    for dx in (-4, 0, 4):
        ctx.rectangle(cx + dx - 0.9, cy - 2, 1.8, 11)
        ctx.fill()
    ctx.set_operator(cairo.OPERATOR_OVER)


def preset_button(kind):
    """The four preset buttons. Previous and next overlap in the window, so
    each keeps its key to its own outer side; save keeps clear of the strip
    that delete covers."""
    name, w, h = BUTTONS[kind]
    cap = {"previous": (3, 10, 28, 40), "next": (29, 10, 28, 40),
           "save": (3, 8, 44, 44), "delete": (12, 8, 44, 44)}[kind]

    def draw(ctx, pressed):
        x, y, cw, ch = cap
        dy = _key_cap(ctx, x, y, cw, ch, pressed)
        cx, cy = x + cw / 2.0, y + ch / 2.0 + dy
        _symbol_colour(ctx, pressed)
        if kind == "previous":
            _arrow(ctx, cx, cy, True)
        elif kind == "next":
            _arrow(ctx, cx, cy, False)
        elif kind == "save":
            _floppy(ctx, cx, cy)
        else:
            _bin(ctx, cx, cy)

    return name, _two_states(w, h // 2, draw)


def all_pictures():
    out = [toggle_switch(), ultra_switch(), power_switch()]
    out += [preset_button(k) for k in ("save", "delete", "previous", "next")]
    return out
