#pragma once
// Content of the audio settings dialog: the device selector and, when the processor could feed
// its output back into its input, the "Mute audio input" switch bound to the holder's mute value.
// Message thread only.
#include <memory>

#include "app/audio_settings/custom_audio_device_selector_component.h"
#include "app/audio_settings/interface_level_field.h"

namespace ZelvoUI {

class CustomAudioSettingsComponent : public juce::Component {
public:
    CustomAudioSettingsComponent(juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels,
                                 bool hasPotentialFeedbackLoop, const juce::Value& muteInputValue);

    // The selector's height plus the feedback row (and the interface level row), at the current width.
    void setToRecommendedSize();
    // Adds the interface level row under the device settings, kept in the given settings store.
    void showInterfaceLevelField(juce::PropertySet& settings);
    InterfaceLevelField* getInterfaceLevelField() { return interfaceLevelField.get(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;

    CustomAudioDeviceSelectorComponent& getDeviceSelector() { return deviceSelector; }
    juce::ToggleButton& getMuteInputButton() { return muteInputButton; }
    bool hasFeedbackRow() const { return hasPotentialFeedbackLoop; }

private:
    int feedbackRowHeight() const;
    int interfaceLevelRowHeight() const;

    CustomAudioDeviceSelectorComponent deviceSelector;
    juce::Label feedbackLoopLabel {"Feedback Loop:", "Feedback Loop:"};
    juce::ToggleButton muteInputButton {"Mute audio input"};
    const bool hasPotentialFeedbackLoop;
    std::unique_ptr<InterfaceLevelField> interfaceLevelField;
    bool isResizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomAudioSettingsComponent)
};

}  // namespace ZelvoUI
