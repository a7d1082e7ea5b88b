"""Drawing surfaces, text and PNG output shared by every picture.

Pictures are drawn with cairo on premultiplied ARGB surfaces. Text is set
with PIL from the font file committed under resources/fonts, turned into an
alpha mask and painted through cairo, so the output never depends on the
fonts installed on the machine that runs the generator.
"""

import math
import os

import cairo
import numpy as np
from PIL import Image, ImageDraw, ImageFont

REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FONT_PATH = os.path.join(REPO_ROOT, "resources", "fonts", "Manrope-SemiBold.ttf")
IMAGE_DIR = os.path.join(REPO_ROOT, "resources", "images")

_font_cache = {}


def font(size):
    """The face at a pixel size, with PIL's own (deterministic) layout."""
    key = int(size)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_PATH, key, layout_engine=ImageFont.Layout.BASIC)
    return _font_cache[key]


def new_surface(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    return surface, ctx


def hex_rgb(value, alpha=None):
    """'#rrggbb' to a cairo colour tuple (with alpha when given)."""
    r = int(value[1:3], 16) / 255.0
    g = int(value[3:5], 16) / 255.0
    b = int(value[5:7], 16) / 255.0
    return (r, g, b) if alpha is None else (r, g, b, alpha)


def set_colour(ctx, value, alpha=1.0):
    ctx.set_source_rgba(*hex_rgb(value, alpha))


def text_width(text, size, tracking=0.0):
    f = font(size)
    return sum(f.getlength(ch) for ch in text) + tracking * max(0, len(text) - 1)


def cap_height(size):
    left, top, right, bottom = font(size).getbbox("H", anchor="ls")
    return -top


def _text_mask(text, size, tracking):
    """An A8 cairo surface holding the text, and the pen start inside it."""
    f = font(size)
    pad = int(size * 0.5) + 4
    width = int(math.ceil(text_width(text, size, tracking))) + 2 * pad
    height = int(size * 1.6) + 2 * pad
    img = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(img)
    baseline = pad + int(size * 1.1)
    x = float(pad)
    for ch in text:
        draw.text((round(x), baseline), ch, font=f, fill=255, anchor="ls")
        x += f.getlength(ch) + tracking
    stride = cairo.ImageSurface.format_stride_for_width(cairo.FORMAT_A8, width)
    buf = np.zeros((height, stride), dtype=np.uint8)
    buf[:, :width] = np.asarray(img)
    mask = cairo.ImageSurface.create_for_data(buf, cairo.FORMAT_A8, width, height, stride)
    return mask, buf, pad, baseline


def draw_text(ctx, text, x, y, size, colour, align="center", valign="middle", tracking=0.0, alpha=1.0):
    """Sets one line of text.

    x is the left edge, centre or right edge (align); y is the baseline or,
    with valign "middle", the middle of the capitals.
    """
    w = text_width(text, size, tracking)
    if align == "center":
        x0 = x - w / 2.0
    elif align == "right":
        x0 = x - w
    else:
        x0 = x
    baseline = y + cap_height(size) / 2.0 if valign == "middle" else y
    mask, buf, pad, mask_baseline = _text_mask(text, size, tracking)
    set_colour(ctx, colour, alpha)
    ctx.save()
    # Whole-pixel placement keeps glyphs as crisp as PIL rendered them.
    ctx.mask_surface(mask, round(x0 - pad), round(baseline - mask_baseline))
    ctx.restore()
    del buf


def surface_to_rgba(surface):
    """Premultiplied cairo pixels to a straight-alpha RGBA numpy array."""
    surface.flush()
    w, h = surface.get_width(), surface.get_height()
    stride = surface.get_stride()
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(h, stride)[:, : w * 4]
    bgra = data.reshape(h, w, 4).astype(np.uint32)
    a = bgra[:, :, 3]
    out = np.zeros((h, w, 4), dtype=np.uint8)
    safe = np.maximum(a, 1)
    for dst, src in ((0, 2), (1, 1), (2, 0)):
        c = (bgra[:, :, src] * 255 + safe // 2) // safe
        out[:, :, dst] = np.where(a > 0, np.minimum(c, 255), 0)
    out[:, :, 3] = a
    return out


def rgba_to_surface(rgba):
    """Straight-alpha RGBA array to a premultiplied cairo surface."""
    h, w = rgba.shape[:2]
    a = rgba[:, :, 3].astype(np.uint32)
    stride = cairo.ImageSurface.format_stride_for_width(cairo.FORMAT_ARGB32, w)
    buf = np.zeros((h, stride), dtype=np.uint8)
    view = buf[:, : w * 4].reshape(h, w, 4)
    for src, dst in ((0, 2), (1, 1), (2, 0)):
        view[:, :, dst] = ((rgba[:, :, src].astype(np.uint32) * a + 127) // 255).astype(np.uint8)
    view[:, :, 3] = a
    surface = cairo.ImageSurface.create_for_data(buf, cairo.FORMAT_ARGB32, w, h, stride)
    return surface


def save_png(array, name, mode="RGBA"):
    """Writes resources/images/<name> from an RGBA array, optimised."""
    img = Image.fromarray(array, "RGBA")
    if mode == "RGB":
        img = img.convert("RGB")
    path = os.path.join(IMAGE_DIR, name)
    img.save(path, format="PNG", optimize=True)
    return path


def stack_frames(frames):
    """Stacks equal frames (RGBA arrays) from top (frame 0) to bottom."""
    return np.concatenate(frames, axis=0)
