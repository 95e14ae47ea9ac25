#pragma once
// Chooses the audio device type (when there is more than one) and shows the settings panel of the
// current type, rebuilding it when the device manager switches type. Message thread only.
#include <memory>

#include "app/audio_settings/custom_audio_device_settings_panel.h"
#include "app/audio_settings/midi_input_list.h"

namespace ZelvoUI {

class CustomAudioDeviceSelectorComponent : public juce::Component, private juce::ChangeListener {
public:
    CustomAudioDeviceSelectorComponent(juce::AudioDeviceManager& deviceManager, int maxInputChannels,
                                       int maxOutputChannels);
    ~CustomAudioDeviceSelectorComponent() override;

    // Lays out the rows and takes the height they need.
    void resized() override;

    int getItemHeight() const { return itemHeight; }
    // Null when the device manager offers a single type.
    juce::ComboBox* getDeviceTypeBox() const { return deviceTypeBox.get(); }
    CustomAudioDeviceSettingsPanel* getSettingsPanel() const { return settingsPanel.get(); }
    MidiInputList& getMidiInputList() { return midiInputList; }

    static constexpr int itemHeight = 24;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void updateAllControls();
    void updateDeviceType();
    juce::AudioIODeviceType* findCurrentType() const;

    juce::AudioDeviceManager& deviceManager;
    const AudioDeviceSetupDetails setupDetails;
    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<CustomAudioDeviceSettingsPanel> settingsPanel;
    juce::String settingsPanelType;
    MidiInputList midiInputList {deviceManager, itemHeight};
    juce::Label midiInputLabel {{}, "MIDI inputs:"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomAudioDeviceSelectorComponent)
};

}  // namespace ZelvoUI
