#pragma once
// Input and output level: dB to gain, ramped across a block in which the level changed so a
// moved knob makes no zipper noise. Audio thread; no allocation.
#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/parameter_cache.h"

namespace ZelvoDSP {

// 10^(dB / 20); -100 dB and below is silence.
float levelGainFor(float decibels) noexcept;

// Applies the cached level to every channel: a linear ramp from the previous gain in a block
// where the level changed, else the constant gain (skipped when it is exactly 1).
void applyLevel(juce::AudioBuffer<float>& buffer, const ZelvoSystem::FloatParameterCache& level) noexcept;

}  // namespace ZelvoDSP
