#pragma once
// The audio settings row that chooses which MIDI inputs (the system's ALSA MIDI ports) play
// into the program: one switch per input, or a line saying there are none. The device manager
// keeps the choice with the audio setup. On JACK the program also has a MIDI port of its own,
// which the row names.
// Message thread only.
#include <memory>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class MidiInputList : public juce::Component {
public:
    MidiInputList(juce::AudioDeviceManager& deviceManager, int itemHeight);

    // Reads the inputs again and takes the height their rows need.
    void refresh();
    void resized() override;

    const std::vector<std::unique_ptr<juce::ToggleButton>>& getSwitches() const { return switches; }

private:
    juce::AudioDeviceManager& deviceManager;
    const int itemHeight;
    std::vector<std::unique_ptr<juce::ToggleButton>> switches;
    juce::Label note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiInputList)
};

}  // namespace ZelvoUI
