/*
 * Keeps a falling peak reading and a clip hold counted in samples, and publishes both through
 * atomics after each block.
 */
#include "processor/peak_meter.h"

#include <algorithm>
#include <cmath>

void PeakMeter::prepare(double rate) noexcept
{
    sampleRate = rate;
    level = 0.0f;
    samplesSinceClip = -1;
    publishedLevel.store(0.0f, std::memory_order_relaxed);
    publishedClipping.store(false, std::memory_order_relaxed);
}

void PeakMeter::measure(const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max(peak, std::abs(channels[channel][i]));

    const double seconds = numSamples / sampleRate;
    // The fall scales with block length: 512 samples at 48 kHz last about 10.7 ms, so 20 dB/s
    // gives 0.21 dB, a factor near 0.976.
    const auto fall = static_cast<float>(std::pow(10.0, -fallDecibelsPerSecond * seconds / 20.0));
    level = std::max(peak, level * fall);

    if (peak >= fullScale)
        samplesSinceClip = 0;
    else if (samplesSinceClip >= 0)
        samplesSinceClip += numSamples;
    // A clip stays marked until two seconds of samples, 96000 at 48 kHz, pass without another.
    const bool clipping = samplesSinceClip >= 0 && samplesSinceClip < clipHoldSeconds * sampleRate;

    publishedLevel.store(level, std::memory_order_relaxed);
    publishedClipping.store(clipping, std::memory_order_relaxed);
}
