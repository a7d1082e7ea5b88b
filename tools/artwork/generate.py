#!/usr/bin/env -S /usr/bin/python3
"""Renders every picture of the editor into resources/images and the
contact sheet tools/artwork/preview.png.

Usage: /usr/bin/python3 tools/artwork/generate.py

The output is deterministic: the same run writes byte-identical files.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import background  # noqa: E402
import knobs  # noqa: E402
import meter  # noqa: E402
import preview  # noqa: E402
import switches  # noqa: E402
from canvas import IMAGE_DIR, save_png  # noqa: E402


def main():
    os.makedirs(IMAGE_DIR, exist_ok=True)
    pictures = []
    pictures += knobs.all_strips()
    pictures += switches.all_pictures()
    pictures += meter.all_pictures()
    pictures.append(background.render())

    images = {}
    for name, rgba in pictures:
        mode = "RGB" if name == "background.png" else "RGBA"
        path = save_png(rgba, name, mode)
        images[name] = Image.open(path)
        print("%-28s %5d x %-6d %9d bytes" % (name, rgba.shape[1], rgba.shape[0], os.path.getsize(path)))

    sheet = os.path.join(os.path.dirname(os.path.abspath(__file__)), "preview.png")
    preview.write(images, sheet)
    print("%-28s %9d bytes" % ("preview.png", os.path.getsize(sheet)))


if __name__ == "__main__":
    main()
