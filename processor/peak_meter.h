#pragma once
// A level meter's reading of one signal: the audio thread measures each block's peak, which
// the reading takes at once and lets fall back at a fixed rate; a sample at full scale marks a
// clip that holds for two seconds of audio after the last one.
// Audio thread: prepare() before processing starts, measure() per block, which allocates
// nothing. Any thread: getLevel() and isClipping(), relaxed atomics each standing alone.
#include <atomic>
#include <cstdint>

class PeakMeter {
public:
    // A converter at its limit reads a hair under 1.
    static constexpr float fullScale = 0.999f;
    static constexpr double clipHoldSeconds = 2.0;
    static constexpr double fallDecibelsPerSecond = 20.0;

    void prepare(double sampleRate) noexcept;
    void measure(const float* const* channels, int numChannels, int numSamples) noexcept;

    // Linear peak, 1 at full scale.
    float getLevel() const noexcept { return publishedLevel.load(std::memory_order_relaxed); }
    bool isClipping() const noexcept { return publishedClipping.load(std::memory_order_relaxed); }

private:
    double sampleRate = 44100.0;
    float level = 0.0f;
    std::int64_t samplesSinceClip = -1;  // none yet

    std::atomic<float> publishedLevel {0.0f};
    std::atomic<bool> publishedClipping {false};
};
