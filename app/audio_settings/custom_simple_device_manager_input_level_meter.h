#pragma once
// Seven-segment meter of the device manager's current input level, for the audio settings panel.
// Message thread only (a timer polls the level the audio thread publishes); allocates nothing
// after construction.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class CustomSimpleDeviceManagerInputLevelMeter : public juce::Component, public juce::Timer {
public:
    explicit CustomSimpleDeviceManagerInputLevelMeter(juce::AudioDeviceManager& deviceManager);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    // Draws `level` (0 to 1, linear) as lit segments into `area`.
    static void drawLevel(juce::Graphics& g, juce::Rectangle<int> area, float level);

    static constexpr int numberOfSegments = 7;

private:
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevel;
    float shownLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomSimpleDeviceManagerInputLevelMeter)
};

}  // namespace ZelvoUI
