#pragma once
// Per-block snapshot of one parameter. The audio thread polls each cache once at the start of
// a block (one atomic load, a compare, a conversion only on change) and then reads plain fields.
// Bound once on the message thread; after that only the audio thread touches it. No allocation.
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZelvoSystem {

struct AbstractParameterCache {
    bool changed = false;
    juce::RangedAudioParameter* parameter = nullptr;
    float currentNormalised = 0.0f;
    float previousNormalised = 0.0f;
    // A freshly bound cache reports a change on its first poll, so every stage starts from
    // the parameter's value even when it equals the bound one.
    bool force = true;

protected:
    void bindTo(juce::RangedAudioParameter& parameterToCache);
    // Reads the parameter; true when the value must be taken (new value or forced).
    bool pollNormalised();
};

struct FloatParameterCache : AbstractParameterCache {
    float currentPlain = 0.0f;
    float previousPlain = 0.0f;

    void bind(juce::RangedAudioParameter& parameterToCache);
    void poll() noexcept;
};

struct BoolParameterCache : AbstractParameterCache {
    bool currentTruth = false;
    bool previousTruth = false;

    void bind(juce::RangedAudioParameter& parameterToCache);
    void poll() noexcept;
};

}  // namespace ZelvoSystem
