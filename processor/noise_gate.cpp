/*
 * Implements both gate stages over shared per-channel output buffers. The trigger smooths each
 * channel's power and turns its distance below the threshold into a target reduction in dB. It
 * moves towards that target in limited steps and holds at 0 dB for a time once open. It then
 * copies its input through and pushes the block's reduction rows to every registered gain. Each
 * gain scales its own input by those rows, so within a block the trigger must run before its
 * gains, or they apply the previous block's reduction.
 */
#include "processor/noise_gate.h"

#include <algorithm>
#include <cmath>

namespace nam_dsp {

namespace {
// The floor keeps log10 finite on silence, at -120 dB.
constexpr double minimumPower = 1.0e-12;
constexpr double maximumPower = 1000.0;
constexpr double minimumLoudness = -120.0;
// Halving the remaining reduction only approaches 0 dB, so a millionth of a dB counts as open.
constexpr double fullyOpenTolerance = -1.0e-6;
}  // namespace

void ProcessorBase::prepareBuffers(int numChannels, int numFrames)
{
    // The pointer array changes size only with the channel count; refreshOutputPointers() fills
    // its entries.
    if (numChannels != preparedChannels()) {
        outputs.resize(static_cast<size_t>(numChannels));
        outputPointers.assign(static_cast<size_t>(numChannels), nullptr);
    }
    for (auto& channel : outputs)
        channel.resize(static_cast<size_t>(numFrames), 0.0f);
}

float** ProcessorBase::refreshOutputPointers()
{
    // The pointers are read again each block because resizing a channel's vector can move its
    // data.
    for (size_t c = 0; c < outputs.size(); ++c)
        outputPointers[c] = outputs[c].data();
    return outputPointers.data();
}

double Trigger::maxGainReduction() const
{
    if (threshold <= minimumLoudness)
        return 0.0;
    // With threshold -60 dB and ratio 1.5, depth is -60, so the deepest reduction is -1.5 × 3600 =
    // -5400 dB.
    const double depth = minimumLoudness - threshold;
    return -ratio * depth * depth;
}

void Trigger::prepareBuffers(int numChannels, int numFrames)
{
    const int previousChannels = preparedChannels();
    const int previousFrames = preparedFrames();
    ProcessorBase::prepareBuffers(numChannels, numFrames);
    // With the same shape, every channel's gate state carries over unchanged.
    if (numChannels == previousChannels && numFrames == previousFrames)
        return;

    const double closed = maxGainReduction();
    if (numChannels != previousChannels) {
        const auto channels = static_cast<size_t>(numChannels);
        reduction.resize(channels);
        // New channels start fully closed, moving, with their level at the floor.
        lastReduction.assign(channels, closed);
        state.assign(channels, State::moving);
        level.assign(channels, minimumPower);
        timeHeld.assign(channels, 0.0);
        closedLevelPending = true;
    }
    for (auto& row : reduction)
        row.assign(static_cast<size_t>(numFrames), closed);
}

float** Trigger::process(const float* const* inputs, int numChannels, int numFrames) noexcept
{
    prepareBuffers(numChannels, numFrames);

    // The old level's weight halves every `time` seconds: alpha raised to time × sampleRate is
    // 1/2.
    const double alpha = std::pow(2.0, -1.0 / (time * sampleRate));
    const double dt = 1.0 / sampleRate;
    const double closed = maxGainReduction();
    // These steps cross the whole closed range in openTime or closeTime: at 48 kHz, -5400 dB over
    // 2 ms gives about 56 dB per sample when opening.
    const double openStep = dt * -closed / openTime;
    const double closeStep = dt * closed / closeTime;
    const double thresholdPower = std::pow(10.0, threshold / 10.0);
    if (closedLevelPending) {
        std::fill(lastReduction.begin(), lastReduction.end(), closed);
        closedLevelPending = false;
    }

    for (int c = 0; c < numChannels; ++c) {
        const float* input = inputs[c];
        auto& row = reduction[static_cast<size_t>(c)];
        double& channelLevel = level[static_cast<size_t>(c)];
        double& last = lastReduction[static_cast<size_t>(c)];
        double& held = timeHeld[static_cast<size_t>(c)];
        State& channelState = state[static_cast<size_t>(c)];

        for (int s = 0; s < numFrames; ++s) {
            const double x = input[s];
            channelLevel = std::clamp(alpha * channelLevel + (1.0 - alpha) * x * x, minimumPower, maximumPower);
            // The logarithm is only needed below the threshold, where it shapes the target.
            const bool belowThreshold = channelLevel < thresholdPower;

            // Holding keeps 0 dB. Only holdTime of uninterrupted signal below threshold returns
            // the channel to moving, and any sample above restarts the count.
            if (channelState == State::holding) {
                row[static_cast<size_t>(s)] = 0.0;
                last = 0.0;
                if (belowThreshold) {
                    held += dt;
                    if (held >= holdTime)
                        channelState = State::moving;
                } else {
                    held = 0.0;
                }
                continue;
            }

            double target = 0.0;
            if (belowThreshold) {
                // This is negative here, and squaring it shapes the target: at -70 dB with
                // threshold -60 and ratio 1.5 the target is -150 dB.
                const double below = 10.0 * std::log10(channelLevel) - threshold;
                target = -ratio * below * below;
            }
            double reached = last;
            // Each sample moves half the remaining gap, limited to the opening or closing step,
            // whichever is smaller in size.
            const double halfway = 0.5 * (target - reached);
            if (target > reached) {
                reached += std::min(halfway, openStep);
                // Reaching 0 dB, within the tolerance, opens the gate fully and starts the hold.
                if (reached >= fullyOpenTolerance) {
                    reached = 0.0;
                    held = 0.0;
                    channelState = State::holding;
                }
            } else if (target < reached) {
                reached += std::max(halfway, closeStep);
                if (reached < closed)
                    reached = closed;
            }
            last = reached;
            row[static_cast<size_t>(s)] = reached;
        }
    }

    // Every gain receives all of this block's rows.
    for (Gain* gain : listeners)
        gain->setGainReduction(reduction);

    for (int c = 0; c < numChannels; ++c)
        std::copy_n(inputs[c], numFrames, outputs[static_cast<size_t>(c)].data());
    return refreshOutputPointers();
}

float** Gain::process(const float* const* inputs, int numChannels, int numFrames) noexcept
{
    prepareBuffers(numChannels, numFrames);

    // The block is compared with the shape of the last reduction received; zero channels need no
    // row.
    const bool matchesReduction = static_cast<size_t>(numChannels) == reduction.size() &&
                                  (numChannels == 0 || static_cast<size_t>(numFrames) == reduction[0].size());
    if (!matchesReduction) {
        for (int c = 0; c < numChannels; ++c)
            std::copy_n(inputs[c], numFrames, outputs[static_cast<size_t>(c)].data());
        return refreshOutputPointers();
    }

    for (int c = 0; c < numChannels; ++c) {
        const auto& row = reduction[static_cast<size_t>(c)];
        float* output = outputs[static_cast<size_t>(c)].data();
        // Open and fully closed gates repeat one value for long stretches: one power each.
        double decibels = 0.0;
        double factor = 1.0;
        for (int s = 0; s < numFrames; ++s) {
            if (row[static_cast<size_t>(s)] != decibels) {
                decibels = row[static_cast<size_t>(s)];
                factor = std::pow(10.0, decibels / 10.0);
            }
            output[s] = static_cast<float>(inputs[c][s] * factor);
        }
    }
    return refreshOutputPointers();
}

}  // namespace nam_dsp
