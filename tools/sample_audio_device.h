#pragma once
// An audio device type for the guide's picture of the audio settings: one interface with two
// inputs and two outputs that opens at once and never plays, so the dialog shows every row as
// it does on a player's computer.
// Message thread only.
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>

namespace VantrelGuide {

// A type of this name offering the sample interface.
std::unique_ptr<juce::AudioIODeviceType> makeSampleDeviceType(const juce::String& typeName);

}  // namespace VantrelGuide
