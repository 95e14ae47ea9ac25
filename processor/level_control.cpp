/*
 * Turns a dB level into a linear gain and applies it in place, ramping across the block when the
 * cached level moved.
 */
#include "processor/level_control.h"

#include <cmath>

namespace ZelvoDSP {

float levelGainFor(float decibels) noexcept
{
    return decibels > -100.0f ? std::pow(10.0f, decibels * 0.05f) : 0.0f;
}

void applyLevel(juce::AudioBuffer<float>& buffer, const ZelvoSystem::FloatParameterCache& level) noexcept
{
    if (buffer.hasBeenCleared())
        return;

    const int numSamples = buffer.getNumSamples();
    const float target = levelGainFor(level.currentPlain);

    if (level.changed) {
        const float start = levelGainFor(level.previousPlain);
        // From 0 dB (gain 1) to -6 dB (about 0.501) over 100 samples the step is about -0.005, so
        // the last sample gets about 0.506.
        const float step = numSamples > 0 ? (target - start) / (float) numSamples : 0.0f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel) {
            auto* samples = buffer.getWritePointer(channel);
            for (int i = 0; i < numSamples; ++i)
                samples[i] *= start + step * (float) i;
        }
    } else if (target != 1.0f) {
        buffer.applyGain(target);
    }
}

}  // namespace ZelvoDSP
