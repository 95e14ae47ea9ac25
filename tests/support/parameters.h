#pragma once
// Sets a parameter of a processor's tree to a plain value (dB, Hz, 0/1), as a host or a knob
// would. Header-only: only test programs that link JUCE include it.
#include <juce_audio_processors/juce_audio_processors.h>

namespace vantrel::test {

inline void setPlainValue(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* parameter = tree.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

}  // namespace vantrel::test
