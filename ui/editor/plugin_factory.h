#pragma once
// The framework's plug-in entry: a new product processor, with the product editor installed as
// its editor. The standalone program's holder and the LV2 and VST3 wrappers all create
// processors through it. Message thread.
#include <juce_audio_processors/juce_audio_processors.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
