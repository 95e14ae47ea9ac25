"""The engine's WaveNet in torch: layer arrays of dilated convolutions with a residual path and a
summed head path, without gating, head 1x1 or FiLM (the shape the factory models use).

Convolutions are "valid": an input of n samples gives n - receptive_field + 1 outputs, each the
value the engine computes once its history is full.
"""
from dataclasses import dataclass

import torch
from torch import nn


@dataclass(frozen=True)
class LayerArrayShape:
    input_size: int
    channels: int
    head_size: int
    head_bias: bool
    kernel_size: int = 3
    dilations: tuple = (1, 2, 4, 8, 16, 32, 64, 128, 256, 512)


# 16 then 8 channels, head 8 then 1: the common full-size shape, receptive field 4 093 samples.
STANDARD_SHAPE = (LayerArrayShape(1, 16, 8, False), LayerArrayShape(16, 8, 1, True))

HEAD_SCALE = 0.02


class Layer(nn.Module):
    def __init__(self, channels, condition_size, kernel_size, dilation):
        super().__init__()
        self.conv = nn.Conv1d(channels, channels, kernel_size, dilation=dilation)
        self.input_mixin = nn.Conv1d(condition_size, channels, 1, bias=False)
        self.layer1x1 = nn.Conv1d(channels, channels, 1)
        self.lookback = dilation * (kernel_size - 1)

    def forward(self, x, condition):
        z = self.conv(x)
        z = torch.tanh(z + self.input_mixin(condition[..., -z.shape[-1]:]))
        return x[..., self.lookback:] + self.layer1x1(z), z


class LayerArray(nn.Module):
    def __init__(self, shape: LayerArrayShape, condition_size=1):
        super().__init__()
        self.shape = shape
        self.rechannel = nn.Conv1d(shape.input_size, shape.channels, 1, bias=False)
        self.layers = nn.ModuleList(
            Layer(shape.channels, condition_size, shape.kernel_size, d) for d in shape.dilations)
        self.head_rechannel = nn.Conv1d(shape.channels, shape.head_size, 1, bias=shape.head_bias)

    def forward(self, x, condition, head):
        x = self.rechannel(x)
        for layer in self.layers:
            x, z = layer(x, condition)
            head = z if head is None else head[..., -z.shape[-1]:] + z
        return x, self.head_rechannel(head)


class WaveNet(nn.Module):
    def __init__(self, shape=STANDARD_SHAPE):
        super().__init__()
        self.arrays = nn.ModuleList(LayerArray(s) for s in shape)
        self.receptive_field = 1 + sum(
            layer.lookback for array in self.arrays for layer in array.layers)

    def forward(self, signal):
        """signal: (batch, samples) -> (batch, samples - receptive_field + 1)."""
        condition = signal.unsqueeze(1)
        x, head = condition, None
        for array in self.arrays:
            x, head = array(x, condition, head)
        return HEAD_SCALE * head.squeeze(1)
