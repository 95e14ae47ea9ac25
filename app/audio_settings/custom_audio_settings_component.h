#pragma once
// Content of the audio settings dialog: the device selector and, when the processor could feed
// its output back into its input, the "Mute audio input" switch bound to the holder's mute value;
// in the program, the choice of the input that feeds the amplifier.
// Message thread only.
#include <memory>

#include "app/audio_settings/amp_input_selector.h"
#include "app/audio_settings/custom_audio_device_selector_component.h"

namespace ZelvoUI {

class CustomAudioSettingsComponent : public juce::Component {
public:
    CustomAudioSettingsComponent(juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels,
                                 bool hasPotentialFeedbackLoop, const juce::Value& muteInputValue);

    // Adds the row that chooses the amplifier's input, bound to the holder's value.
    void showAmpInputChoice(const juce::Value& choice);

    // The selector's height plus the feedback and amplifier input rows, at the current width.
    void setToRecommendedSize();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;

    CustomAudioDeviceSelectorComponent& getDeviceSelector() { return deviceSelector; }
    juce::ToggleButton& getMuteInputButton() { return muteInputButton; }
    bool hasFeedbackRow() const { return hasPotentialFeedbackLoop; }
    // Null until showAmpInputChoice().
    AmpInputSelector* getAmpInputSelector() const { return ampInputSelector.get(); }

private:
    int feedbackRowHeight() const;
    int ampInputRowHeight() const;

    juce::AudioDeviceManager& deviceManager;
    CustomAudioDeviceSelectorComponent deviceSelector;
    juce::Label feedbackLoopLabel {"Feedback Loop:", "Feedback Loop:"};
    juce::ToggleButton muteInputButton {"Mute audio input"};
    std::unique_ptr<AmpInputSelector> ampInputSelector;
    const bool hasPotentialFeedbackLoop;
    bool isResizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomAudioSettingsComponent)
};

}  // namespace ZelvoUI
