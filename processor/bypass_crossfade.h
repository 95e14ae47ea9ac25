#pragma once
// Bypass: the input's first channel, the guitar the amplifier plays, at unity on every output,
// faded against the processed signal over about 10 ms whenever bypass turns on or off so the
// switch never clicks. The chain keeps running underneath, so it comes back without a jump.
// Message thread: prepare(), which sizes the dry copy. Audio thread: keepDry() and apply(),
// which allocate nothing; a block longer than prepared is not handed to them.
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

class BypassCrossfade {
public:
    static constexpr double fadeSeconds = 0.01;

    void prepare(double sampleRate, int maximumBlockSize);
    // Before processing: keeps the block's first input channel.
    void keepDry(const juce::AudioBuffer<float>& buffer) noexcept;
    // After processing: mixes the dry signal into the first `channels` channels by how far the
    // fade towards `bypassed` has come. Fully processed, the block is left untouched.
    void apply(juce::AudioBuffer<float>& buffer, int channels, bool bypassed) noexcept;

private:
    std::vector<float> dry;
    int fadeLength = 1;
    // Samples into the fade: 0 is the processed signal only, fadeLength the dry one only.
    int fadePosition = 0;
};
