#!/usr/bin/env -S /usr/bin/python3
"""Writes the fuzz targets' seed corpora (corpus/state, corpus/model,
corpus/presets): a few small, well-formed inputs and a few damaged ones, from
which the fuzzer's mutations start. Run it again after changing it; the files
it writes are committed, beside inputs copied in from fuzzing runs (found-*)."""

import base64
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


# --- The state block: JUCE's binary ValueTree format --------------------------

def compressed_int(value):
    magnitude = abs(value)
    body = b""
    while magnitude > 0:
        body += bytes([magnitude & 0xFF])
        magnitude >>= 8
    head = len(body) | (0x80 if value < 0 else 0)
    return bytes([head]) + body


def string(text):
    return text.encode("utf-8") + b"\0"


def var(value):
    if isinstance(value, bool):
        return compressed_int(1) + bytes([2 if value else 3])
    if isinstance(value, int):
        return compressed_int(5) + b"\x01" + struct.pack("<i", value)
    if isinstance(value, float):
        return compressed_int(9) + b"\x04" + struct.pack("<d", value)
    encoded = value.encode("utf-8") + b"\0"
    return compressed_int(len(encoded) + 1) + b"\x05" + encoded


def tree(kind, properties=(), children=()):
    data = string(kind) + compressed_int(len(properties))
    for name, value in properties:
        data += string(name) + var(value)
    data += compressed_int(len(children))
    for child in children:
        data += child
    return data


PARAMETERS = [
    ("intrimKnob", 0.0), ("outtrimKnob", 0.0), ("drymixKnob", 0.0), ("driveKnob", 0.5),
    ("driveTypeKnob", 0.0), ("lpKnob", 20000.0), ("hpKnob", 20.0), ("LFFreqKnob", 0.0),
    ("HFFreqKnob", 0.0), ("LFKnob", 0.0), ("HFKnob", 0.0), ("LMKnob", 0.0), ("HMKnob", 0.0),
    ("LMQKnob", 0.7), ("HMQKnob", 0.7), ("LMFreqKnob", 500.0), ("HMFreqKnob", 3000.0),
    ("ultraButton", 0.0), ("powerButton", 1.0), ("DriveButton", 1.0), ("LPHPButton", 0.0),
    ("HFButton", 1.0), ("LFButton", 1.0), ("HMButton", 1.0), ("LMButton", 1.0),
]


def state(values=PARAMETERS, preset="Default", modified=False):
    children = [tree("PARAM", [("id", pid), ("value", value)]) for pid, value in values]
    return tree("TALV", [("Current_Selected_Preset", preset), ("Preset_Has_Been_Modified", modified)], children)


def state_seeds():
    full = state()
    write("state", "full", full)
    write("state", "some-parameters", state(PARAMETERS[:5], preset="Warm"))
    write("state", "out-of-range", state([(pid, 1.0e9) for pid, _ in PARAMETERS], modified=True))
    write("state", "negative", state([(pid, -1.0e9) for pid, _ in PARAMETERS]))
    write("state", "nan-and-infinity", state([(pid, float("nan") if i % 2 else float("inf"))
                                              for i, (pid, _) in enumerate(PARAMETERS)]))
    write("state", "wrong-types", state([(pid, "text") if i % 3 == 0 else (pid, 7) if i % 3 == 1 else (pid, True)
                                         for i, (pid, _) in enumerate(PARAMETERS)]))
    write("state", "unknown-ids", state([("noSuchKnob", 1.0), ("", 2.0)]))
    write("state", "other-root", tree("SOMETHING_ELSE", [("x", 1)], [tree("PARAM", [("id", "driveKnob"), ("value", 0.2)])]))
    write("state", "nested", tree("TALV", [], [tree("PARAM", [("id", "driveKnob")], [tree("PARAM", [("value", 1.0)])])]))
    write("state", "truncated", full[: len(full) // 2])
    write("state", "empty-type", b"\0\0\0")
    write("state", "xml", b'<?xml version="1.0"?><TALV><PARAM id="driveKnob" value="0.3"/></TALV>')
    # Inputs the fuzzer found, kept so that every run tries them again: a
    # billion properties in seven bytes (a hang), and a type name in a longer
    # UTF-8 form than needed (a state that no longer saved readably).
    write("state", "found-billion-properties", b"\xa1\x00\x04\xfc\x00\x00\x4d")
    write("state", "found-overlong-name", base64.b64decode(
        "PMGQbWwgdmVyc2lvPS4wMm4iIj8+PFRBTFYBAAAAAAAAAGlkPSIwLjMiLz48L1RBTAZWPg=="))


# --- The model document ----------------------------------------------------------

def model(input_size, rows=160, units=40, value=0.01):
    def matrix(r, c):
        return [[value] * c for _ in range(r)]

    return {
        "model_data": {"model": "SimpleRNN", "input_size": input_size, "skip": 1, "output_size": 1,
                       "unit_type": "LSTM", "num_layers": 1, "hidden_size": units, "bias_fl": True},
        "state_dict": {
            "rec.weight_ih_l0": matrix(rows, input_size),
            "rec.weight_hh_l0": matrix(rows, units),
            "rec.bias_ih_l0": [value] * rows,
            "rec.bias_hh_l0": [value] * rows,
            "lin.weight": matrix(1, units),
            "lin.bias": [value],
        },
    }


def dump(document):
    return json.dumps(document, separators=(",", ":")).encode()


def model_seeds():
    write("model", "input1", dump(model(1, value=0)))
    write("model", "input2", dump(model(2, value=0)))
    write("model", "input3", dump(model(3, value=0)))
    short = model(1)
    short["state_dict"]["rec.weight_hh_l0"] = short["state_dict"]["rec.weight_hh_l0"][:3]
    write("model", "short-matrix", dump(short))
    missing = model(2, value=0)
    del missing["state_dict"]["lin.bias"]
    write("model", "missing-member", dump(missing))
    write("model", "input-size-4", b'{"model_data":{"input_size":4},"state_dict":{}}')
    write("model", "input-size-text", b'{"model_data":{"input_size":"1"},"state_dict":{}}')
    write("model", "input-size-real", b'{"model_data":{"input_size":1.5e300},"state_dict":{}}')
    write("model", "not-an-object", b'[1,2,3]')
    write("model", "truncated", dump(model(1, value=0))[:300])


# --- The preset folder ------------------------------------------------------------
# Each byte pair is one step of the fuzz target's tree builder: the operation
# (modulo 9: preset file, preset file, other file, folder, preset-named folder,
# up, link to folder, link to file, dangling link) and a name choice.

def preset_seeds():
    write("presets", "flat", bytes([0, 1, 0, 2, 1, 3, 2, 4]))
    write("presets", "nested", bytes([3, 1, 0, 2, 3, 5, 0, 7, 5, 5, 0, 9]))
    write("presets", "loop-to-root", bytes([3, 1, 0, 2, 6, 0, 17, 5, 0, 3]))
    write("presets", "links", bytes([0, 1, 7, 0, 4, 1, 3, 2, 6, 1, 2, 5, 8, 1, 0, 1, 8, 3, 1, 5]))
    write("presets", "preset-named-folder", bytes([4, 2, 0, 3, 5, 0, 4]))

    # A chain of 14 folders, each holding two links to the next one: no loop,
    # but 3^13 ways down to the preset at the bottom.
    fan_out = []
    for level in range(14):
        fan_out += [3, 16 * level]
    fan_out += [0, 5]
    for level in range(13, 0, -1):
        fan_out += [5, 6, level + 1, 1 + 16 * level, 6, level + 1, 2 + 16 * level]
    write("presets", "fan-out", bytes(fan_out))


if __name__ == "__main__":
    # Files in the corpus folders that this script does not write (inputs
    # copied in from fuzzing runs) are left as they are.
    state_seeds()
    model_seeds()
    preset_seeds()
