"""Write the forward-pass fixture for the C++ model checks.

tests/fixtures/models/forward_pass.json holds one short input signal and, for
each of the twenty documents, the output of a float32 forward pass of exactly
the exported weights from a zero state (skip connection included).
"""

import json
import os

import numpy as np

import circuits
import export
import network

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.normpath(os.path.join(HERE, "..", "..", "tests", "fixtures", "models",
                                        "forward_pass.json"))
SAMPLES = 2048


def test_signal():
    """Silence, a quiet tone, a loud chirp, a full-scale burst, silence again."""
    rng = np.random.default_rng(7)
    n = np.arange(SAMPLES)
    x = np.zeros(SAMPLES)
    tone = slice(128, 640)
    x[tone] = 0.05 * np.sin(2 * np.pi * 0.021 * n[tone])
    chirp = slice(640, 1280)
    t = np.arange(1280 - 640)
    x[chirp] = 0.6 * np.sin(2 * np.pi * (0.002 + 0.0004 * t) * t)
    x[1280:1536] = rng.uniform(-1.0, 1.0, 256)
    x[1536:1792] = 0.3 * np.exp(-np.arange(256) / 60.0) * np.sign(np.sin(0.05 * np.arange(256)))
    return x.astype(np.float32)


def _values(a):
    return "[" + ", ".join(network.float32_text(v) for v in a) + "]"


def main():
    x = test_signal()
    entries = []
    # Documents in slot order: drive type fastest, then rate group.
    for group, _, _ in circuits.RATE_GROUPS:
        for t in range(4):
            name = "%s_%s" % (circuits.DRIVE_TYPES[t], group)
            if not os.path.exists(export.document_path(name)):
                continue
            y = network.forward_numpy(export.load_document(name), x)
            entries.append('{"document": "%s.json", "output": %s}' % (name, _values(y)))
    os.makedirs(os.path.dirname(FIXTURE), exist_ok=True)
    text = ('{"sample_count": %d, "tolerance": 1e-05, "input": %s, "models": [\n%s\n]}\n'
            % (SAMPLES, _values(x), ",\n".join(entries)))
    with open(FIXTURE, "w", encoding="utf-8") as f:
        f.write(text)
    json.loads(text)
    print("fixture: %d models, %d bytes" % (len(entries), len(text)))


if __name__ == "__main__":
    main()
