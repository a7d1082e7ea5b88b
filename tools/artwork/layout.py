"""Where everything sits: the editor's control rectangles in artwork pixels,
the strips' sizes and frame scales, and the knob geometry inside a frame.

The background prints scales and labels around the controls, so it reads the
same geometry that the strips are drawn with.
"""

import math

ART_W, ART_H = 1698, 2050

# Control rectangles (x, y, width, height) in artwork pixels, as the editor
# lays them out.
RECTS = {
    "driveKnob": (117, 871, 381, 370),
    "driveTypeKnob": (202, 605, 240, 199),
    "LFKnob": (694, 1213, 273, 280),
    "HFKnob": (694, 422, 273, 280),
    "LMKnob": (1257, 1257, 235, 224),
    "HMKnob": (1257, 448, 235, 224),
    "LMQKnob": (1470, 1496, 119, 114),
    "HMQKnob": (1470, 683, 119, 114),
    "LMFreqKnob": (1257, 1573, 218, 259),
    "HMFreqKnob": (1257, 761, 218, 259),
    "LFFreqKnob": (715, 1616, 281, 207),
    "HFFreqKnob": (715, 829, 281, 207),
    "intrimKnob": (1255, 44, 75, 75),
    "outtrimKnob": (1340, 44, 75, 75),
    "drymixKnob": (1427, 44, 75, 75),
    "lpKnob": (253, 1565, 158, 152),
    "hpKnob": (253, 1353, 158, 152),
    "DriveButton": (424, 702, 100, 87),
    "HFButton": (977, 304, 100, 87),
    "LFButton": (977, 1092, 100, 87),
    "HMButton": (1502, 304, 100, 87),
    "LMButton": (1502, 1092, 100, 87),
    "LPHPButton": (424, 1501, 100, 87),
    "presetBox": (610, 22, 370, 110),
    "saveButton": (1100, 46, 66, 133),
    "deleteButton": (1158, 46, 66, 133),
    "previousButton": (990, 50, 60, 120),
    "nextButton": (1024, 50, 60, 120),
    "powerButton": (80, 292, 119, 114),
    "ultraButton": (123, 1780, 100, 87),
    "meterLeft": (83, 522, 32, 147),
    "meterRight": (127, 522, 32, 147),
}

# Which strip each knob uses.
KNOB_STRIP = {
    "driveKnob": "A",
    "driveTypeKnob": "E",
    "LFKnob": "B", "HFKnob": "B",
    "LMKnob": "C", "HMKnob": "C", "LMQKnob": "C", "HMQKnob": "C", "lpKnob": "C", "hpKnob": "C",
    "LFFreqKnob": "D", "HFFreqKnob": "D",
    "LMFreqKnob": "F", "HMFreqKnob": "F",
    "intrimKnob": "BI", "outtrimKnob": "BI",
    "drymixKnob": "Kn",
}


class Strip:
    """One knob strip: file, frame size, frame count N and frame scale K,
    and where the knob sits in a frame (centre, body radius, sweep)."""

    def __init__(self, key, filename, width, frame_height, frames, scale, centre, radius,
                 start_deg, end_deg, stepped=False):
        self.key = key
        self.filename = filename
        self.width = width
        self.frame_height = frame_height
        self.frames = frames
        self.scale = scale
        self.centre = centre
        self.radius = radius
        self.start_deg = start_deg
        self.end_deg = end_deg
        self.stepped = stepped

    @property
    def height(self):
        return self.frame_height * self.frames

    def angle_deg(self, position):
        """Pointer angle for a position 0..1 of the sweep; 0 deg points up,
        positive turns clockwise."""
        return self.start_deg + (self.end_deg - self.start_deg) * position

    def frame_position(self, frame):
        """Where frame k points: k / K of the sweep. Frames past K (never
        drawn by the editor) repeat the end of the sweep."""
        return min(frame, self.scale) / float(self.scale)


STRIPS = {
    "A": Strip("A", "knob_drive.png", 381, 370, 60, 59, (190.5, 185.0), 118, -150, 150),
    "B": Strip("B", "knob_shelf_gain.png", 273, 280, 60, 58, (136.5, 140.0), 84, -150, 150),
    "C": Strip("C", "knob_mid.png", 235, 224, 60, 59, (117.5, 112.0), 70, -150, 150),
    "D": Strip("D", "selector_shelf_freq.png", 281, 207, 4, 3, (140.5, 122.0), 56, -72, 72, True),
    "E": Strip("E", "selector_drive_type.png", 240, 199, 4, 3, (112.0, 118.0), 54, -67.5, 67.5, True),
    "F": Strip("F", "selector_mid_freq.png", 218, 259, 5, 4, (109.0, 150.0), 56, -90, 90, True),
    "BI": Strip("BI", "knob_trim_bipolar.png", 64, 64, 130, 128, (32.0, 32.0), 17, -135, 135),
    "Kn": Strip("Kn", "knob_ring.png", 64, 64, 60, 58, (32.0, 32.0), 17, -135, 135),
    "REV": Strip("REV", "knob_ring_reverse.png", 64, 64, 60, 58, (32.0, 32.0), 17, -135, 135),
}


def bipolar_frame_position(frame):
    """Pointer position (0..1 of the sweep) shown by frame k of the trims'
    bipolar strip. Frame 0 is the centre, 1..64 step out to the far left,
    65 is the centre again and 66..129 step out to the far right, so the
    editor's mapping (frame 64 - f on the left half, f on the right) moves
    the pointer smoothly with the value."""
    if frame <= 64:
        return 0.5 - frame / 128.0
    return 0.5 + (frame - 65) / 128.0


def knob_point(name, position, radius_scale):
    """Artwork point at a sweep position, at radius_scale times the body
    radius of the knob placed in rectangle `name`."""
    strip = STRIPS[KNOB_STRIP[name]]
    x, y, w, h = RECTS[name]
    sx, sy = w / float(strip.width), h / float(strip.frame_height)
    cx = x + strip.centre[0] * sx
    cy = y + strip.centre[1] * sy
    a = math.radians(strip.angle_deg(position))
    r = strip.radius * radius_scale
    return cx + r * math.sin(a) * sx, cy - r * math.cos(a) * sy


def knob_centre(name):
    strip = STRIPS[KNOB_STRIP[name]]
    x, y, w, h = RECTS[name]
    return (x + strip.centre[0] * w / float(strip.width),
            y + strip.centre[1] * h / float(strip.frame_height))


def knob_scale(name):
    """Average scale from the strip's frame to the control's rectangle."""
    strip = STRIPS[KNOB_STRIP[name]]
    x, y, w, h = RECTS[name]
    return (w / float(strip.width) + h / float(strip.frame_height)) / 2.0


# Two-state pictures (width, full height) and the meter pictures.
SWITCH_TOGGLE = ("switch_toggle.png", 100, 174)
SWITCH_ULTRA = ("switch_ultra.png", 100, 174)
SWITCH_POWER = ("switch_power.png", 119, 228)
BUTTONS = {
    "save": ("button_save.png", 60, 120),
    "delete": ("button_delete.png", 60, 120),
    "previous": ("button_previous.png", 60, 120),
    "next": ("button_next.png", 60, 120),
}
METER_STRIP = ("meter_strip.png", 4, 140, 141)
CLIP_LIGHT = ("clip_light.png", 4, 2)
BACKGROUND = ("background.png", ART_W, ART_H)

# Rows of a meter frame: the top rows stay clear for the clip light that
# shines through from behind; the bar fills the rows below them.
METER_BAR_TOP = 20
