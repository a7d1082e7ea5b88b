"""Contact sheet: the background with every control composited at its
default frame, at full size, at the opening size (594 x 717) and at the
smallest window size (424 x 512).

The knobs show the frame the editor picks for each parameter's default, the
switches their default states; the meters show a moderate demonstration
level so their look can be judged. Not embedded in the plug-in.
"""

import math
import os

import numpy as np
from PIL import Image

from canvas import font
from layout import ART_H, ART_W, KNOB_STRIP, RECTS, STRIPS, METER_STRIP

# Parameter defaults: (range start, range end, default).
KNOB_DEFAULTS = {
    "driveKnob": (0.1, 1.0, 0.1524),
    "driveTypeKnob": (0, 3, 0),
    "LFKnob": (-16, 16, 0), "HFKnob": (-16, 16, 0),
    "LMKnob": (-10, 10, 0), "HMKnob": (-10, 10, 0),
    "LMQKnob": (0.1, 1.0, 0.55), "HMQKnob": (0.1, 1.0, 0.1),
    "LFFreqKnob": (0, 3, 1), "HFFreqKnob": (0, 3, 2),
    "LMFreqKnob": (0, 4, 1), "HMFreqKnob": (0, 4, 2),
    "intrimKnob": (-12, 12, 0), "outtrimKnob": (-12, 12, 0),
    "drymixKnob": (0, 100, 100),
    "lpKnob": (8000, 20000, 20000), "hpKnob": (20, 100, 20),
}
SWITCH_DEFAULTS = {
    "HFButton": ("switch_toggle.png", True), "LFButton": ("switch_toggle.png", True),
    "HMButton": ("switch_toggle.png", True), "LMButton": ("switch_toggle.png", True),
    "DriveButton": ("switch_toggle.png", True), "LPHPButton": ("switch_toggle.png", False),
    "ultraButton": ("switch_ultra.png", False), "powerButton": ("switch_power.png", True),
}
PRESET_BUTTONS = {
    "saveButton": "button_save.png", "deleteButton": "button_delete.png",
    "previousButton": "button_previous.png", "nextButton": "button_next.png",
}


def shown_frame(name):
    """The frame the editor draws for the knob's default value: the ceiling
    of the value's proportion times K, mirrored on the trims' left half."""
    strip = STRIPS[KNOB_STRIP[name]]
    s, e, v = KNOB_DEFAULTS[name]
    # Values as the parameters hold them: single-precision steps.
    n = (float(np.float32(v)) - float(np.float32(s))) / (float(np.float32(e)) - float(np.float32(s)))
    frame = int(math.ceil(n * strip.scale))
    if strip.key == "BI" and frame < 65:
        frame = 64 - frame
    return frame


def _crop(img, index, count):
    h = img.height // count
    return img.crop((0, index * h, img.width, (index + 1) * h))


def _place(face, picture, rect):
    x, y, w, h = rect
    face.alpha_composite(picture.resize((w, h), Image.LANCZOS), (x, y))


def compose(images):
    """images: file name -> PIL image (RGBA or RGB)."""
    face = images["background.png"].convert("RGBA")
    order = ["driveKnob", "driveTypeKnob", "LFKnob", "HFKnob", "LMKnob", "HMKnob", "LMQKnob",
             "HMQKnob", "LFFreqKnob", "HFFreqKnob", "LMFreqKnob", "HMFreqKnob", "intrimKnob",
             "outtrimKnob", "drymixKnob", "lpKnob", "hpKnob"]
    for name in order:
        strip = STRIPS[KNOB_STRIP[name]]
        _place(face, _crop(images[strip.filename], shown_frame(name), strip.frames), RECTS[name])

    # Preset name as the editor sets it: white, 35 pixels, in the face's font.
    from PIL import ImageDraw
    draw = ImageDraw.Draw(face)
    x, y, w, h = RECTS["presetBox"]
    draw.text((x + 12, y + h / 2), "Default", font=font(35), fill=(255, 255, 255, 255), anchor="lm")
    draw.polygon([(x + w - 40, y + 48), (x + w - 20, y + 48), (x + w - 30, y + 62)], fill=(255, 255, 255, 255))

    # Meters: an RMS frame, the peak frame above it at half opacity.
    strip = images[METER_STRIP[0]]
    for name, rms, peak in (("meterLeft", 70, 96), ("meterRight", 64, 88)):
        x, y, w, h = RECTS[name]
        p = _crop(strip, peak, METER_STRIP[3]).resize((w, h), Image.BILINEAR)
        a = np.asarray(p).copy()
        a[:, :, 3] = a[:, :, 3] // 2
        face.alpha_composite(Image.fromarray(a, "RGBA"), (x, y))
        face.alpha_composite(_crop(strip, rms, METER_STRIP[3]).resize((w, h), Image.BILINEAR), (x, y))

    for name in ("saveButton", "deleteButton", "previousButton", "nextButton"):
        x, y, w, h = RECTS[name]
        _place(face, _crop(images[PRESET_BUTTONS[name]], 0, 2), (x, y, w, h // 2))
    for name in ("HMButton", "LMButton", "HFButton", "LFButton", "DriveButton", "LPHPButton",
                 "ultraButton", "powerButton"):
        filename, on = SWITCH_DEFAULTS[name]
        _place(face, _crop(images[filename], 1 if on else 0, 2), RECTS[name])
    return face


def contact_sheet(images):
    """The face at full size, and reduced by area averaging (as the editor
    reduces its pictures) to the opening size and to the smallest size."""
    face = compose(images)
    sheet = Image.new("RGB", (ART_W + 40 + 594, ART_H), (40, 40, 40))
    sheet.paste(face.convert("RGB"), (0, 0))
    y = 20
    for width, height in ((594, 717), (424, 512)):
        sheet.paste(face.resize((width, height), Image.BOX).convert("RGB"), (ART_W + 20, y))
        y += height + 20
    return sheet


def write(images, path):
    contact_sheet(images).save(path, format="PNG", optimize=True)
