"""Writes a trained WaveNet as a .nam file: the configuration, and every weight flattened in the
order the engine reads them (per array: rechannel, then per layer conv, input mixin, layer 1x1,
then the head rechannel; the head scale last)."""
import json
import os

from wavenet import HEAD_SCALE, WaveNet

FILE_VERSION = "0.5.0"


def _flat(tensor):
    # torch keeps conv weights as (out, in, taps), the engine's order: output, input, tap.
    return tensor.detach().reshape(-1).tolist()


def weights_in_engine_order(model: WaveNet):
    weights = []
    for array in model.arrays:
        weights += _flat(array.rechannel.weight)
        for layer in array.layers:
            weights += _flat(layer.conv.weight) + _flat(layer.conv.bias)
            weights += _flat(layer.input_mixin.weight)
            weights += _flat(layer.layer1x1.weight) + _flat(layer.layer1x1.bias)
        weights += _flat(array.head_rechannel.weight)
        if array.head_rechannel.bias is not None:
            weights += _flat(array.head_rechannel.bias)
    return weights + [HEAD_SCALE]


def config_of(model: WaveNet):
    layers = []
    for array in model.arrays:
        shape = array.shape
        layers.append({
            "input_size": shape.input_size,
            "condition_size": 1,
            "head_size": shape.head_size,
            "channels": shape.channels,
            "kernel_size": shape.kernel_size,
            "dilations": list(shape.dilations),
            "activation": "Tanh",
            "gated": False,
            "head_bias": shape.head_bias,
        })
    return {"layers": layers, "head": None, "head_scale": HEAD_SCALE}


def write_nam(path, model: WaveNet, metadata: dict, sample_rate: int):
    document = {
        "version": FILE_VERSION,
        "architecture": "WaveNet",
        "config": config_of(model),
        "metadata": metadata,
        "sample_rate": sample_rate,
        "weights": weights_in_engine_order(model),
    }
    temporary = f"{path}.part"
    with open(temporary, "w") as file:
        json.dump(document, file)
    # Replaced in one step, so an interrupted run never leaves half a file.
    os.replace(temporary, path)
