/*
 * Copies each block's first input channel before the chain runs, then blends that copy into the
 * processed channels after it. The blend follows a position that moves one step per sample towards
 * the dry end or the processed end. prepare() must run first, and apply() uses the copy that
 * keepDry() took for the same block.
 */
#include "processor/bypass_crossfade.h"

#include <algorithm>
#include <cmath>

void BypassCrossfade::prepare(double sampleRate, int maximumBlockSize)
{
    dry.assign(static_cast<size_t>(std::max(1, maximumBlockSize)), 0.0f);
    const int length = std::max(1, (int) std::round(fadeSeconds * sampleRate));
    // A fade that had fully reached the dry side stays fully dry at the new length; any other
    // position, mid-fade included, restarts as fully processed.
    fadePosition = fadePosition == fadeLength ? length : 0;
    fadeLength = length;
}

void BypassCrossfade::keepDry(const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = std::min(buffer.getNumSamples(), static_cast<int>(dry.size()));
    if (buffer.getNumChannels() > 0)
        std::copy_n(buffer.getReadPointer(0), numSamples, dry.begin());
}

void BypassCrossfade::apply(juce::AudioBuffer<float>& buffer, int channels, bool bypassed) noexcept
{
    // When fully processed and not bypassed, nothing is mixed and the dry copy goes unused.
    if (fadePosition == 0 && !bypassed)
        return;

    const int numSamples = std::min(buffer.getNumSamples(), static_cast<int>(dry.size()));
    const int step = bypassed ? 1 : -1;
    const int start = fadePosition;
    // This form is exact at both ends: the processed block as it was, or the input itself.
    for (int channel = 0; channel < channels; ++channel) {
        auto* samples = buffer.getWritePointer(channel);
        int position = start;
        for (int i = 0; i < numSamples; ++i) {
            // The step comes before the mix, so the first sample already moves: at 48 kHz
            // fadeLength is 480, and switching to bypass gives sample 0 a mix of 1/480.
            position = std::clamp(position + step, 0, fadeLength);
            const float mix = (float) position / (float) fadeLength;
            samples[i] = samples[i] * (1.0f - mix) + dry[static_cast<size_t>(i)] * mix;
        }
        // Every channel starts from the same start and takes the same steps, so each store leaves
        // the same final position.
        fadePosition = position;
    }
}
