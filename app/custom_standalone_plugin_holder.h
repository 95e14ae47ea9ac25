#pragma once
// Turns the processor into a running program: owns the processor, the audio device manager
// and the processor player, mutes the audio input on request, and keeps the audio setup, the
// mute choice and the processor state under "StandAlone" in the processor's settings store.
// It is also the editor's audio settings dialog host: it opens the dialog and lets the editor
// adjust it first.
// Message thread: construction, destruction, settings access, the dialog, the value listener.
// Audio thread: the device callbacks; the only shared datum is the atomic mute flag.
#include <atomic>
#include <functional>

#include <juce_audio_utils/juce_audio_utils.h>

#include "ui/windows/audio_settings_dialog_host.h"

class CustomStandalonePluginHolder : public juce::AudioIODeviceCallback,
                                     public ZelvoUI::AudioSettingsDialogHost,
                                     private juce::Value::Listener {
public:
    struct PluginInOuts {
        short numIns;
        short numOuts;
    };

    CustomStandalonePluginHolder(juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings = true,
                                 const juce::String& preferredDefaultDeviceName = {},
                                 const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                                 const juce::Array<PluginInOuts>& channels = {});
    ~CustomStandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    void startPlaying();
    void stopPlaying();

    juce::var getStandAloneValue(const juce::String& key) const;
    void setStandAloneValue(const juce::String& key, const juce::var& value);
    void removeStandAloneValue(const juce::String& key);

    void savePluginState();
    void reloadPluginState();
    void saveAudioDeviceState();
    void reloadAudioDeviceState(bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);

    // Opens the modal audio settings dialog for the device manager and the mute-input value.
    void showAudioSettingsDialog() override;
    void setDialogCustomiser(DialogCustomiser customiser) override;

    juce::AudioProcessor* getProcessor() const { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }
    juce::PropertySet* getSettings() const { return settings.get(); }
    juce::Value& getMuteInputValue() { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const { return processorHasPotentialFeedbackLoop; }

    // The one live holder; null when there is none.
    static CustomStandalonePluginHolder* getInstance();

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    // The dialog starts at this size and then takes the height its rows need.
    static constexpr int dialogWidth = 500;
    static constexpr int dialogHeight = 550;

    void valueChanged(juce::Value& value) override;
    void init(bool enableAudioInput, const juce::String& preferredDefaultDeviceName);

    DialogCustomiser dialogCustomiser;
    juce::OptionalScopedPointer<juce::PropertySet> settings;
    juce::Array<PluginInOuts> channelConfiguration;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player {false};
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput {false};
    juce::Value shouldMuteInput;
    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> preferredSetup;
    juce::Component::SafePointer<juce::Component> settingsDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomStandalonePluginHolder)
};
