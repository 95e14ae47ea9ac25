"""Fits a WaveNet to one reference-amp voicing and writes it as a .nam file.

Reads mono 48 kHz WAV pairs written by vantrel-factory (DI and the reference amp's output), trains
with a fixed seed on one thread, keeps the last seconds of the training pair aside to choose the
best checkpoint, and exports that checkpoint whenever it improves, so an interrupted run still
leaves a usable file. The held-out pair is used only to report the error-to-signal ratio and to
measure the model's loudness.
"""
import argparse
import math
import time

import numpy as np
import scipy.io.wavfile
import torch

from nam_file import write_nam
from wavenet import WaveNet

SAMPLE_RATE = 48000
VALIDATION_SECONDS = 16


def read_mono(path):
    rate, samples = scipy.io.wavfile.read(path)
    if rate != SAMPLE_RATE or samples.ndim != 1 or samples.dtype != np.float32:
        raise SystemExit(f"{path}: expected mono 32-bit float WAV at {SAMPLE_RATE} Hz")
    return torch.from_numpy(samples.copy())


def play(model, di, chunk=16384):
    """The model's output for the whole DI, starting from silence as the engine does after its
    prewarm. Played in chunks, each with the history it needs: one long pass is several times
    slower, its activations do not fit in the caches."""
    history = model.receptive_field - 1
    padded = torch.cat([torch.zeros(history), di])
    with torch.no_grad():
        return torch.cat([model(padded[start:start + chunk + history].unsqueeze(0)).squeeze(0)
                          for start in range(0, len(di), chunk)])


def error_to_signal(model, di, target):
    predicted = play(model, di)
    return float(((target - predicted) ** 2).sum() / (target ** 2).sum()), predicted


def loudness_db(output):
    """The model's loudness: its output level on the held-out DI as RMS in dB full scale."""
    return 10.0 * math.log10(float((output.double() ** 2).mean()))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--di", required=True, help="training DI")
    parser.add_argument("--target", required=True, help="the reference amp's output for it")
    parser.add_argument("--held-out-di", required=True)
    parser.add_argument("--held-out-target", required=True)
    parser.add_argument("--output", required=True, help=".nam file to write")
    parser.add_argument("--name", required=True)
    parser.add_argument("--tone-type", required=True)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--steps", type=int, default=2000)
    parser.add_argument("--batch", type=int, default=8)
    parser.add_argument("--segment", type=int, default=8192, help="output samples per example")
    parser.add_argument("--learning-rate", type=float, default=4e-3)
    parser.add_argument("--final-learning-rate", type=float, default=1e-4)
    parser.add_argument("--check-every", type=int, default=100, help="steps between checkpoints")
    arguments = parser.parse_args()

    torch.set_num_threads(1)
    torch.manual_seed(arguments.seed)
    generator = np.random.default_rng(arguments.seed)

    di, target = read_mono(arguments.di), read_mono(arguments.target)
    held_out_di, held_out_target = read_mono(arguments.held_out_di), read_mono(arguments.held_out_target)
    validation_start = len(di) - VALIDATION_SECONDS * SAMPLE_RATE
    validation_di, validation_target = di[validation_start:], target[validation_start:]
    target_power = float((target[:validation_start] ** 2).mean())

    model = WaveNet()
    window = arguments.segment + model.receptive_field - 1
    optimiser = torch.optim.Adam(model.parameters(), lr=arguments.learning_rate)
    decay = (arguments.final_learning_rate / arguments.learning_rate) ** (1.0 / arguments.steps)
    schedule = torch.optim.lr_scheduler.ExponentialLR(optimiser, decay)

    def export():
        held_out_esr, output = error_to_signal(model, held_out_di, held_out_target)
        metadata = {
            "name": arguments.name,
            "loudness": round(loudness_db(output), 3),
            "gear_type": "amp",
            "tone_type": arguments.tone_type,
            "modeled_by": "Vantrel",
        }
        write_nam(arguments.output, model, metadata, SAMPLE_RATE)
        return held_out_esr

    best = math.inf
    started = time.monotonic()
    for step in range(1, arguments.steps + 1):
        starts = generator.integers(0, validation_start - window, size=arguments.batch)
        inputs = torch.stack([di[s:s + window] for s in starts])
        targets = torch.stack([target[s + window - arguments.segment:s + window] for s in starts])
        predicted = model(inputs)
        # Divided by the whole training target's power, not the batch's: a batch of quiet notes
        # would otherwise weigh as much as a loud one and its large steps undo the fine fit.
        loss = ((predicted - targets) ** 2).mean() / target_power
        optimiser.zero_grad()
        loss.backward()
        optimiser.step()
        schedule.step()

        if step % arguments.check_every == 0 or step == arguments.steps:
            validation_esr, _ = error_to_signal(model, validation_di, validation_target)
            line = (f"step {step}/{arguments.steps} {time.monotonic() - started:.0f} s "
                    f"batch loss {loss.item():.4f} validation ESR {validation_esr:.5f}")
            if validation_esr < best:
                best = validation_esr
                line += f" -> exported, held-out ESR {export():.5f}"
            print(line, flush=True)


if __name__ == "__main__":
    main()
