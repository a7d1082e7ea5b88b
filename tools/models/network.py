"""The drive network, its document format and a float32 numpy forward pass.

The network is one LSTM layer of 40 units ("rec") and a dense layer to one
output ("lin"); the input sample is added to the output (skip connection).
"""

import numpy as np
import torch
from torch import nn

HIDDEN = 40
STATE_KEYS = ("rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0",
              "rec.bias_hh_l0", "lin.weight", "lin.bias")


class DriveNetwork(nn.Module):
    """The cell-input gate's biases and the dense bias are held at zero: then
    the zero state is the network's resting state on digital silence and its
    output there is exactly zero, so a reset on silence gives no thump and
    silence in gives silence out. (A trained dense bias would only be a DC
    offset that the export removes.)"""

    def __init__(self):
        super().__init__()
        self.rec = nn.LSTM(1, HIDDEN, batch_first=True)
        self.lin = nn.Linear(HIDDEN, 1)
        cell_gate = slice(2 * HIDDEN, 3 * HIDDEN)
        mask = torch.ones(4 * HIDDEN)
        mask[cell_gate] = 0.0
        with torch.no_grad():
            self.rec.bias_ih_l0[cell_gate] = 0.0
            self.rec.bias_hh_l0[cell_gate] = 0.0
            self.lin.bias.zero_()
        self.rec.bias_ih_l0.register_hook(lambda g: g * mask)
        self.rec.bias_hh_l0.register_hook(lambda g: g * mask)
        self.lin.bias.requires_grad_(False)

    def forward(self, x, state=None):
        """x: (batch, time) -> (batch, time), new state."""
        h, state = self.rec(x.unsqueeze(-1), state)
        return self.lin(h).squeeze(-1) + x, state

    def document_weights(self):
        """The weights a model document holds, keyed by STATE_KEYS."""
        sd = self.state_dict()
        return {k: sd[k] for k in STATE_KEYS}


def _mirror_rows(a, gate_signs):
    """The rows of the second half of the units of each gate from the first
    half's: unit HALF + j mirrors unit j, its rows negated where the gate's
    sign is -1."""
    half = HIDDEN // 2
    gates = a.view(4, HIDDEN, *a.shape[1:])[:, :half]
    signs = torch.tensor(gate_signs, dtype=a.dtype).view(4, 1, *([1] * (a.dim() - 1)))
    return gates, signs


class OddDriveNetwork(DriveNetwork):
    """A drive network whose answer to -x is exactly minus its answer to x,
    for circuits that make no harmonics of even order. Its units come in
    mirrored pairs: unit 20 + j sees the input and the state as unit j would
    see them with every sign flipped, so under a negated input the two swap
    places with negated states. Only the first unit of each pair is free;
    the document holds all forty, so the plug-in runs it as any other.

    For the input, forget and output gates (sigmoids) the partner's input
    weights are negated, its recurrent weights negated with the pairs
    swapped, its biases equal; for the cell-input gate (tanh, odd) its input
    weights are equal and its recurrent weights equal with the pairs
    swapped; the dense weights of both units are equal."""

    # Sign of the partner's input weights per gate, in PyTorch's order
    # (input, forget, cell, output); the recurrent weights take the opposite
    # sign of these for the sigmoid gates and the same for the cell gate.
    INPUT_SIGNS = (-1.0, -1.0, 1.0, -1.0)

    def mirrored(self):
        half = HIDDEN // 2
        swap = torch.cat([torch.arange(half, HIDDEN), torch.arange(half)])
        w_ih, signs = _mirror_rows(self.rec.weight_ih_l0, self.INPUT_SIGNS)
        w_ih = torch.cat([w_ih, signs * w_ih], 1).reshape(4 * HIDDEN, 1)
        w_hh, signs = _mirror_rows(self.rec.weight_hh_l0, self.INPUT_SIGNS)
        w_hh = torch.cat([w_hh, signs * w_hh[..., swap]], 1).reshape(4 * HIDDEN, HIDDEN)
        bias = []
        for b in (self.rec.bias_ih_l0, self.rec.bias_hh_l0):
            first = b.view(4, HIDDEN)[:, :half]
            bias.append(torch.cat([first, first], 1).reshape(4 * HIDDEN))
        lin = self.lin.weight[:, :half]
        return {"rec.weight_ih_l0": w_ih, "rec.weight_hh_l0": w_hh,
                "rec.bias_ih_l0": bias[0], "rec.bias_hh_l0": bias[1],
                "lin.weight": torch.cat([lin, lin], 1), "lin.bias": self.lin.bias}

    def forward(self, x, state=None):
        w = self.mirrored()
        if state is None:
            zeros = x.new_zeros(1, x.shape[0], HIDDEN)
            state = (zeros, zeros)
        h, hn, cn = torch._VF.lstm(x.unsqueeze(-1), state,
                                   [w["rec.weight_ih_l0"], w["rec.weight_hh_l0"],
                                    w["rec.bias_ih_l0"], w["rec.bias_hh_l0"]],
                                   True, 1, 0.0, self.training, False, True)
        return (h @ w["lin.weight"].t()).squeeze(-1) + x, (hn, cn)

    def document_weights(self):
        return self.mirrored()


def float32_text(value):
    """Shortest decimal text that reads back to the same float32."""
    v = np.float32(value)
    text = repr(float(v)) if not np.isfinite(v) else str(v)
    if np.float32(float(text)) != v:
        text = repr(float(v))
    if "e" not in text and "." not in text:
        text += ".0"
    return text


def _array_text(a):
    if a.ndim == 1:
        return "[" + ", ".join(float32_text(v) for v in a) + "]"
    return "[" + ", ".join(_array_text(row) for row in a) + "]"


def document_text(weights):
    """Model document text for a dict of float32 arrays keyed by STATE_KEYS."""
    head = ('{"model_data": {"model": "SimpleRNN", "input_size": 1, "skip": 1, '
            '"output_size": 1, "unit_type": "LSTM", "num_layers": 1, '
            '"hidden_size": 40, "bias_fl": true}, "state_dict": {')
    members = ['"%s": %s' % (k, _array_text(np.asarray(weights[k], dtype=np.float32)))
               for k in STATE_KEYS]
    return head + ", ".join(members) + "}}"


def weights_from_module(module):
    weights = module.document_weights()
    return {k: weights[k].detach().cpu().numpy().astype(np.float32) for k in STATE_KEYS}


def module_from_weights(weights):
    m = DriveNetwork()
    m.load_state_dict({k: torch.from_numpy(np.asarray(weights[k], dtype=np.float32)) for k in STATE_KEYS})
    return m


def _sigmoid(x):
    return np.float32(1.0) / (np.float32(1.0) + np.exp(-x))


def forward_numpy(weights, x, steps_state=None):
    """Float32 forward pass from a zero state, one sample at a time."""
    w_ih = weights["rec.weight_ih_l0"].astype(np.float32)[:, 0]
    w_hh = weights["rec.weight_hh_l0"].astype(np.float32)
    bias = (weights["rec.bias_ih_l0"].astype(np.float32) + weights["rec.bias_hh_l0"].astype(np.float32))
    lin_w = weights["lin.weight"].astype(np.float32)[0]
    lin_b = weights["lin.bias"].astype(np.float32)[0]
    h = np.zeros(HIDDEN, np.float32)
    c = np.zeros(HIDDEN, np.float32)
    out = np.empty(len(x), np.float32)
    n = HIDDEN
    for i, s in enumerate(np.asarray(x, dtype=np.float32)):
        g = w_ih * s + w_hh @ h + bias
        ig, fg = _sigmoid(g[:n]), _sigmoid(g[n:2 * n])
        cg, og = np.tanh(g[2 * n:3 * n]), _sigmoid(g[3 * n:])
        c = fg * c + ig * cg
        h = og * np.tanh(c)
        out[i] = np.float32(lin_w @ h) + lin_b + s
    return out


def settled_silence_output(weights, steps=20000):
    """Network output (without skip) once settled on digital silence, float64."""
    w = {k: np.asarray(v, dtype=np.float64) for k, v in weights.items()}
    bias = w["rec.bias_ih_l0"] + w["rec.bias_hh_l0"]
    h = np.zeros(HIDDEN)
    c = np.zeros(HIDDEN)
    n = HIDDEN
    for _ in range(steps):
        g = w["rec.weight_hh_l0"] @ h + bias
        sg = 1.0 / (1.0 + np.exp(-g))
        c = sg[n:2 * n] * c + sg[:n] * np.tanh(g[2 * n:3 * n])
        h = sg[3 * n:] * np.tanh(c)
    return float(w["lin.weight"][0] @ h + w["lin.bias"][0])


def remove_silence_offset(weights):
    """Shift the dense bias so that settled silence gives exactly no output."""
    out = dict(weights)
    offset = settled_silence_output(weights)
    out["lin.bias"] = (weights["lin.bias"].astype(np.float64) - offset).astype(np.float32)
    return out, offset
