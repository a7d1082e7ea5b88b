"""Export a trained model's best weights as a model document.

The dense bias is shifted so that the network settles to exactly no output on
digital silence (no DC offset), then the weights are written as
resources/models/<type>_<rate>.json.
"""

import os

import numpy as np

import network
import train

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "models"))


def document_path(name):
    return os.path.join(MODELS_DIR, name + ".json")


def export_model(name):
    ckpt = train.load_checkpoint(name)
    module = train.new_model(train.parse_name(name)[0])
    module.load_state_dict(ckpt["best_state"])
    weights, offset = network.remove_silence_offset(network.weights_from_module(module))
    text = network.document_text(weights)
    os.makedirs(MODELS_DIR, exist_ok=True)
    path = document_path(name)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)
    return offset


def load_document(name):
    import json
    with open(document_path(name), encoding="utf-8") as f:
        doc = json.load(f)
    return {k: np.array(v, dtype=np.float32) for k, v in doc["state_dict"].items()}
