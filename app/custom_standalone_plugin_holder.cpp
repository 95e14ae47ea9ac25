#include "app/custom_standalone_plugin_holder.h"

#include "app/audio_settings_dialog.h"
#include "app/element_record.h"
#include "processor/base_audio_processor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace {

constexpr auto standAloneKey = "StandAlone";
constexpr int recordDecimalPlaces = 15;

CustomStandalonePluginHolder* currentInstance = nullptr;

juce::var parseRecord(const juce::PropertySet& settings)
{
    return juce::JSON::parse(settings.getValue(standAloneKey));
}

void writeRecord(juce::PropertySet& settings, const juce::var& record)
{
    settings.setValue(standAloneKey, juce::JSON::toString(record, true, recordDecimalPlaces));
}

}  // namespace

CustomStandalonePluginHolder::CustomStandalonePluginHolder(
    juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName,
    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions, const juce::Array<PluginInOuts>& channels)
    : settings(settingsToUse, takeOwnershipOfSettings),
      channelConfiguration(channels)
{
    currentInstance = this;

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
    saveAudioDeviceState();
    deletePlugin();
    deviceManager.removeMidiInputDeviceCallback({}, &player);
    deviceManager.removeAudioCallback(this);
    shouldMuteInput.removeListener(this);
    if (currentInstance == this)
        currentInstance = nullptr;
}

CustomStandalonePluginHolder* CustomStandalonePluginHolder::getInstance()
{
    return currentInstance;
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
    if (settings == nullptr)
        return {};
    const auto record = parseRecord(*settings);
    if (auto* object = record.getDynamicObject())
        return object->getProperty(key);
    return {};
}

void CustomStandalonePluginHolder::setStandAloneValue(const juce::String& key, const juce::var& value)
{
    if (settings == nullptr)
        return;
    auto record = parseRecord(*settings);
    if (! record.isObject())
        record = juce::var(new juce::DynamicObject());
    record.getDynamicObject()->setProperty(key, value);
    writeRecord(*settings, record);
}

void CustomStandalonePluginHolder::removeStandAloneValue(const juce::String& key)
{
    if (settings == nullptr)
        return;
    auto record = parseRecord(*settings);
    if (auto* object = record.getDynamicObject()) {
        object->removeProperty(key);
        writeRecord(*settings, record);
    }
}

void CustomStandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock state;
    processor->getStateInformation(state);

    const auto parsed = juce::JSON::parse(state.toString());
    if (parsed.isObject()) {
        setStandAloneValue("pluginState", parsed);
        removeStandAloneValue("filterState");
    } else {
        setStandAloneValue("filterState", state.toBase64Encoding());
        removeStandAloneValue("pluginState");
    }
}

void CustomStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock state;
    const auto pluginState = getStandAloneValue("pluginState");
    if (pluginState.isObject()) {
        const auto text = juce::JSON::toString(pluginState, true, recordDecimalPlaces);
        state.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    } else if (! state.fromBase64Encoding(getStandAloneValue("filterState").toString())) {
        state.reset();
    }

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
    showAudioSettingsDialogFor(*this);
}

void CustomStandalonePluginHolder::valueChanged(juce::Value& value)
{
    muteInput = (bool) value.getValue();
}

void CustomStandalonePluginHolder::audioDeviceIOCallbackWithContext(
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    if (muteInput) {
        if (! emptyBufferIsClear) {
            emptyBuffer.clear();
            emptyBufferIsClear = true;
        }
        inputChannelData = emptyBuffer.getArrayOfReadPointers();
    }

    player.audioDeviceIOCallbackWithContext(inputChannelData, numInputChannels, outputChannelData,
                                            numOutputChannels, numSamples, context);
}

void CustomStandalonePluginHolder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    emptyBuffer.setSize(device->getActiveInputChannels().countNumberOfSetBits(),
                        device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();
    emptyBufferIsClear = true;

    player.audioDeviceAboutToStart(device);
    player.setMidiOutput(deviceManager.getDefaultMidiOutput());
}

void CustomStandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput(nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize(0, 0);
}
