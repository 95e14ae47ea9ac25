#pragma once
// Settings of one audio device type: output and input device, test tone, input level, active
// channels, sample rate and buffer size. Every choice goes straight to the device manager; a
// device that fails to open is reported in a message box. Message thread only.
#include <functional>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

// The column every row of the audio settings lines up on, as shares of the width; labels sit left of it.
inline constexpr float settingsColumnStart = 0.35f;
inline constexpr float settingsColumnWidth = 0.6f;

// What the selector asks of its device settings panel.
struct AudioDeviceSetupDetails {
    juce::AudioDeviceManager* manager = nullptr;
    int maxNumInputChannels = 0;
    int maxNumOutputChannels = 0;
    int itemHeight = 24;
};

class CustomSimpleDeviceManagerInputLevelMeter;

class CustomAudioDeviceSettingsPanel : public juce::Component, private juce::ChangeListener {
public:
    CustomAudioDeviceSettingsPanel(juce::AudioIODeviceType& type, const AudioDeviceSetupDetails& setup);
    ~CustomAudioDeviceSettingsPanel() override;

    // Rebuilds every control from the device manager's current device.
    void updateAllControls();
    // Lays the rows out and takes the height they need.
    void resized() override;

    class CustomChannelSelectorListBox;

    // Puts up the box that reports a device that would not open; tests, which have no screen,
    // replace it.
    std::function<void(const juce::MessageBoxOptions&)> showMessageBox = [](const juce::MessageBoxOptions& options) {
        juce::AlertWindow::showAsync(options, nullptr);
    };

    // For tests and the selector: null when the control does not exist.
    juce::ComboBox* getOutputDeviceBox() const { return outputDeviceBox.get(); }
    juce::ComboBox* getInputDeviceBox() const { return inputDeviceBox.get(); }
    juce::ComboBox* getSampleRateBox() const { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const { return bufferSizeBox.get(); }
    juce::TextButton* getTestButton() const { return testButton.get(); }
    CustomSimpleDeviceManagerInputLevelMeter* getInputLevelMeter() const { return inputLevelMeter.get(); }
    CustomChannelSelectorListBox* getOutputChannelList() const { return outputChannelList.get(); }
    CustomChannelSelectorListBox* getInputChannelList() const { return inputChannelList.get(); }

private:
    enum class Change { outputDevice, inputDevice, sampleRate, bufferSize };

    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void updateOutputDeviceBox();
    void updateInputDeviceBox();
    void updateChannelList(std::unique_ptr<CustomChannelSelectorListBox>& list, std::unique_ptr<juce::Label>& label,
                           bool isInput, int deviceChannelCount);
    void updateSampleRateBox(juce::AudioIODevice& device);
    void updateBufferSizeBox(juce::AudioIODevice& device);
    void fillWithDeviceNames(juce::ComboBox& box, bool isInput);
    void showCurrentDevice(juce::ComboBox* box, bool isInput);
    void applyChange(Change change);
    void applySetup(const juce::AudioDeviceManager::AudioDeviceSetup& newSetup);

    juce::AudioIODeviceType& type;
    const AudioDeviceSetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceBox, inputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
        outputChannelLabel, inputChannelLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<CustomSimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<CustomChannelSelectorListBox> outputChannelList, inputChannelList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomAudioDeviceSettingsPanel)
};

}  // namespace ZelvoUI
