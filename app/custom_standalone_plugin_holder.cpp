#include "app/custom_standalone_plugin_holder.h"

#include "app/custom_audio_settings_component.h"
#include "ui/windows/default_popup_window.h"
#include "app/element_record.h"
#include "app/stand_alone_record.h"
#include "processor/base_audio_processor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

CustomStandalonePluginHolder::CustomStandalonePluginHolder(
    juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName,
    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions, const juce::Array<PluginInOuts>& channels)
    : settings(settingsToUse, takeOwnershipOfSettings),
      channelConfiguration(channels)
{
    setInstance(this);

    shouldMuteInput.addListener(this);
    shouldMuteInput = true;

    createPlugin();

    if (preferredSetupOptions != nullptr)
        preferredSetup = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup>(*preferredSetupOptions);

    const bool audioInputWanted = processor != nullptr && processor->getMainBusNumInputChannels() > 0;
    init(audioInputWanted, preferredDefaultDeviceName);
}

CustomStandalonePluginHolder::~CustomStandalonePluginHolder()
{
    // An open dialog refers to the device manager and the mute value, which die with the holder.
    delete settingsDialog.getComponent();
    saveAudioDeviceState();
    deletePlugin();
    deviceManager.removeMidiInputDeviceCallback({}, &player);
    deviceManager.removeAudioCallback(this);
    shouldMuteInput.removeListener(this);
    if (AudioSettingsDialogHost::getInstance() == this)
        setInstance(nullptr);
}

CustomStandalonePluginHolder* CustomStandalonePluginHolder::getInstance()
{
    return dynamic_cast<CustomStandalonePluginHolder*>(AudioSettingsDialogHost::getInstance());
}

void CustomStandalonePluginHolder::init(bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    deviceManager.addAudioCallback(this);
    deviceManager.addMidiInputDeviceCallback({}, &player);
    reloadAudioDeviceState(enableAudioInput, preferredDefaultDeviceName, preferredSetup.get());
    reloadPluginState();
    startPlaying();
}

void CustomStandalonePluginHolder::createPlugin()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    processor = std::move(created);

    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails(44100.0, 512);

    processorHasPotentialFeedbackLoop =
        processor->getMainBusNumInputChannels() > 0 && processor->getMainBusNumOutputChannels() > 0;

    if (auto* base = dynamic_cast<BaseAudioProcessor*>(processor.get()))
        if (auto* store = base->getSettings())
            settings.set(store, false);
}

void CustomStandalonePluginHolder::deletePlugin()
{
    stopPlaying();
    // The store belongs to the processor and goes with it.
    settings.release();
    processor = nullptr;
}

void CustomStandalonePluginHolder::startPlaying()
{
    player.setProcessor(processor.get());
}

void CustomStandalonePluginHolder::stopPlaying()
{
    player.setProcessor(nullptr);
}

juce::var CustomStandalonePluginHolder::getStandAloneValue(const juce::String& key) const
{
    return settings != nullptr ? StandAloneRecord(*settings).getValue(key) : juce::var();
}

void CustomStandalonePluginHolder::setStandAloneValue(const juce::String& key, const juce::var& value)
{
    if (settings != nullptr)
        StandAloneRecord(*settings).setValue(key, value);
}

void CustomStandalonePluginHolder::removeStandAloneValue(const juce::String& key)
{
    if (settings != nullptr)
        StandAloneRecord(*settings).removeValue(key);
}

void CustomStandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock state;
    processor->getStateInformation(state);
    StandAloneRecord(*settings).storePluginState(state);
}

void CustomStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    const auto state = StandAloneRecord(*settings).loadPluginState();
    if (state.getSize() > 0)
        processor->setStateInformation(state.getData(), (int) state.getSize());
}

void CustomStandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    if (auto setup = deviceManager.createStateXml())
        setStandAloneValue("audioSetup", elementRecordFor(*setup));
    else
        removeStandAloneValue("audioSetup");

    setStandAloneValue("shouldMuteInput", (bool) shouldMuteInput.getValue());
}

void CustomStandalonePluginHolder::reloadAudioDeviceState(
    bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;
    if (settings != nullptr) {
        savedState = elementFromRecord(getStandAloneValue("audioSetup"));
        const auto storedMute = getStandAloneValue("shouldMuteInput");
        shouldMuteInput = storedMute.isVoid() ? true : (bool) storedMute;
    }

    const int inputChannels = processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
    int outputChannels = processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
    if (inputChannels == 0 && outputChannels == 0 && processor != nullptr && processor->isMidiEffect())
        outputChannels = 1;

    deviceManager.initialise(enableAudioInput ? inputChannels : 0, outputChannels, savedState.get(), true,
                             preferredDefaultDeviceName, preferredSetupOptions);
}

void CustomStandalonePluginHolder::showAudioSettingsDialog()
{
    if (processor == nullptr)
        return;

    const auto mainBusChannels = [this](bool isInput) {
        const auto* bus = processor->getBus(isInput, 0);
        return bus != nullptr ? std::max(0, bus->getDefaultLayout().size()) : 0;
    };
    auto content = std::make_unique<ZelvoUI::CustomAudioSettingsComponent>(
        deviceManager, mainBusChannels(true), mainBusChannels(false), processorHasPotentialFeedbackLoop,
        shouldMuteInput);
    content->setSize(dialogWidth, dialogHeight);
    content->setToRecommendedSize();

    ZelvoUI::PopupWindow::LaunchOptions options;
    options.title = "Audio Settings";
    options.showTitle = true;
    options.showCloseButton = true;
    if (dialogCustomiser)
        dialogCustomiser(options, *content);
    options.content.setOwned(content.release());
    settingsDialog = options.launchAsync();
}

void CustomStandalonePluginHolder::setDialogCustomiser(DialogCustomiser customiser)
{
    dialogCustomiser = std::move(customiser);
}

void CustomStandalonePluginHolder::valueChanged(juce::Value& value)
{
    muteInput = (bool) value.getValue();
}

void CustomStandalonePluginHolder::audioDeviceIOCallbackWithContext(const float* const* inputChannelData,
                                                                    int numInputChannels,
                                                                    float* const* outputChannelData,
                                                                    int numOutputChannels, int numSamples,
                                                                    const juce::AudioIODeviceCallbackContext& context)
{
    // Muted, the player is given no input channels and feeds the processor zeros on every
    // input itself, for a block of any length: a silent buffer sized when the device started
    // would be read past when a JACK server grows its buffer while running.
    if (muteInput) {
        inputChannelData = nullptr;
        numInputChannels = 0;
    }

    player.audioDeviceIOCallbackWithContext(inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                            numSamples, context);
}

void CustomStandalonePluginHolder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    player.audioDeviceAboutToStart(device);
    player.setMidiOutput(deviceManager.getDefaultMidiOutput());
}

void CustomStandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput(nullptr);
    player.audioDeviceStopped();
}
