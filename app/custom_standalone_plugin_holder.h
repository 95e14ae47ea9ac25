#pragma once
// Turns the processor into a running program: owns the processor, the audio device manager
// and the processor player, plays MIDI from the enabled MIDI inputs and, on JACK, from a MIDI
// port of its own into the processor, mutes the audio input on request, and keeps the audio setup, the
// mute choice and the processor state under "StandAlone" in the processor's settings store.
// It is also the editor's audio settings dialog host: it opens the dialog.
// Message thread: construction, destruction, settings access, the dialog, the value listener.
// Audio thread: the device I/O callback, which allocates nothing; the only datum it shares is the
// atomic mute flag. The device's start and stop notices come on the thread that starts or stops
// it: the message thread, or a JACK server's own thread when the server shuts down.
#include <atomic>

#include <juce_audio_utils/juce_audio_utils.h>

#include "app/amp_input_routing.h"
#include "app/jack_midi_input.h"
#include "ui/windows/audio_settings_dialog_host.h"

class CustomStandalonePluginHolder : public juce::AudioIODeviceCallback,
                                     public ZelvoUI::AudioSettingsDialogHost,
                                     private juce::Value::Listener,
                                     private juce::ChangeListener {
public:
    // Creates the processor, adopts its settings store and opens the stored audio device, else
    // the system default.
    CustomStandalonePluginHolder();
    ~CustomStandalonePluginHolder() override;

    void stopPlaying();

    juce::var getStandAloneValue(const juce::String& key) const;
    void setStandAloneValue(const juce::String& key, const juce::var& value);

    void savePluginState();

    // Opens the modal audio settings dialog for the device manager and the mute-input value.
    void showAudioSettingsDialog() override;

    juce::AudioProcessor* getProcessor() const { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }
    juce::Value& getMuteInputValue() { return shouldMuteInput; }
    // The device input that feeds the amplifier, counted from 1; 0 for the first active one.
    juce::Value& getAmpInputValue() { return ampInput; }
    bool getProcessorHasPotentialFeedbackLoop() const { return processorHasPotentialFeedbackLoop; }

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) noexcept override;
    // Not noexcept: preparing the processor for the device allocates its buffers, and a failure
    // reaches whoever started the device.
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() noexcept override;

private:
    // The dialog starts at this size and then takes the height its rows need.
    static constexpr int dialogWidth = 500;
    static constexpr int dialogHeight = 550;

    void createPlugin();
    void deletePlugin();
    void init();
    void startPlaying();
    void removeStandAloneValue(const juce::String& key);
    void reloadPluginState();
    void saveAudioDeviceState();
    void reloadAudioDeviceState();
    void valueChanged(juce::Value& value) override;
    // Opens the program's JACK MIDI port while the device is JACK's, and closes it otherwise.
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    // Both live from construction until the holder's destructor has saved the audio setup.
    std::unique_ptr<juce::AudioProcessor> processor;
    // The processor's store, which goes with it.
    juce::PropertySet* settings = nullptr;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player {false};
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput {false};
    juce::Value shouldMuteInput;
    AmpInputRouting ampInputRouting;
    juce::Value ampInput;
    juce::Component::SafePointer<juce::Component> settingsDialog;
    // Feeds the processor's MIDI queue, so it goes before the processor.
    std::unique_ptr<JackMidiInput> jackMidiInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomStandalonePluginHolder)
};
