/*
 * Runs the processor as a program by wiring it to the audio device manager through a processor
 * player. The constructor creates the processor, and init() then registers the callbacks, opens
 * the stored or default device, matches the JACK MIDI port to that device, restores the processor
 * state and attaches the player. The destructor saves the audio setup first, because the settings
 * store belongs to the processor. Two Values hold the mute choice and the amp input, and their
 * listener copies them into the atomic flag and the routing that the audio callback reads. Every
 * stored setting goes through a fresh StandAloneRecord over the processor's settings.
 */
#include "app/custom_standalone_plugin_holder.h"

#include "app/audio_settings/custom_audio_settings_component.h"
#include "ui/windows/default_popup_window.h"
#include "app/element_record.h"
#include "app/stand_alone_record.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "ui/editor/plugin_factory.h"

CustomStandalonePluginHolder::CustomStandalonePluginHolder()
{
    // The destructor clears this registration only while it still points here, so a later holder
    // keeps its own.
    setInstance(this);

    shouldMuteInput.addListener(this);
    // The listener is added first, so that this value and any later change reach the atomic flag.
    // Input starts muted until the stored choice is read.
    shouldMuteInput = true;
    ampInput.addListener(this);

    // createPlugin() must run before init(), because init() reads the processor's channel counts
    // and its settings store.
    createPlugin();
    init();
}

CustomStandalonePluginHolder::~CustomStandalonePluginHolder()
{
    // An open dialog refers to the device manager and the mute value, which die with the holder.
    delete settingsDialog.getComponent();
    // This runs before deletePlugin(), because the settings pointer dies with the processor.
    saveAudioDeviceState();
    deviceManager.removeChangeListener(this);
    deviceManager.removeMidiInputDeviceCallback({}, &player);
    // deletePlugin() drops the JACK MIDI input, detaches the player and then destroys the
    // processor.
    deletePlugin();
    deviceManager.removeAudioCallback(this);
    shouldMuteInput.removeListener(this);
    ampInput.removeListener(this);
    // Clears the host only if no other holder has replaced it.
    if (AudioSettingsDialogHost::getInstance() == this)
        setInstance(nullptr);
}

void CustomStandalonePluginHolder::init()
{
    // The callbacks are registered before the device opens, so the holder gets the start notice
    // and the routing learns the active inputs.
    deviceManager.addAudioCallback(this);
    deviceManager.addMidiInputDeviceCallback({}, &player);
    deviceManager.addChangeListener(this);
    reloadAudioDeviceState();
    // Called directly, so the JACK port matches the device opened above without waiting for a
    // change message.
    changeListenerCallback(&deviceManager);
    // The state is restored before the player attaches, so the first block is played with it.
    reloadPluginState();
    startPlaying();
}

void CustomStandalonePluginHolder::createPlugin()
{
    processor.reset(createPluginFilter());
    // These are initial figures; when the device starts, the player prepares the processor with
    // the device's rate and block size.
    processor->setRateAndBufferSizeDetails(44100.0, 512);

    // For example, 1 input and 2 outputs gives true, and 0 inputs gives false.
    processorHasPotentialFeedbackLoop =
        processor->getMainBusNumInputChannels() > 0 && processor->getMainBusNumOutputChannels() > 0;

    // A dynamic_cast to a reference throws if the processor is not of that type. The store is
    // owned by the processor.
    settings = dynamic_cast<BaseAudioProcessor&>(*processor).getSettings();
    // Created after the processor, and reset first in deletePlugin(), because it writes into the
    // processor's queue.
    jackMidiInput =
        std::make_unique<JackMidiInput>(dynamic_cast<ZelvoNAMAudioProcessor&>(*processor).getMidiControl().getQueue());
}

void CustomStandalonePluginHolder::deletePlugin()
{
    jackMidiInput = nullptr;
    stopPlaying();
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
    // Each call parses the whole stored record again, so settings read here always reflect the
    // latest write.
    return StandAloneRecord(*settings).getValue(key);
}

void CustomStandalonePluginHolder::setStandAloneValue(const juce::String& key, const juce::var& value)
{
    StandAloneRecord(*settings).setValue(key, value);
}

void CustomStandalonePluginHolder::removeStandAloneValue(const juce::String& key)
{
    StandAloneRecord(*settings).removeValue(key);
}

void CustomStandalonePluginHolder::savePluginState()
{
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    // The state is kept as a JSON object under "pluginState".
    StandAloneRecord(*settings).storePluginState(state);
}

void CustomStandalonePluginHolder::reloadPluginState()
{
    auto& baseProcessor = dynamic_cast<BaseAudioProcessor&>(*processor);
    // Only a first start: a user who has settings keeps what they had, even no model at all.
    if (baseProcessor.isFirstStart()) {
        baseProcessor.loadFirstStartContent();
        return;
    }
    const auto state = StandAloneRecord(*settings).loadPluginState();
    // An empty block, which means no stored object, leaves the processor's defaults in place.
    if (state.getSize() > 0)
        processor->setStateInformation(state.getData(), (int) state.getSize());
}

void CustomStandalonePluginHolder::saveAudioDeviceState()
{
    // With no XML, the stored setup is removed, so the next start opens the default device.
    if (auto setup = deviceManager.createStateXml())
        setStandAloneValue("audioSetup", elementRecordFor(*setup));
    else
        removeStandAloneValue("audioSetup");

    // The casts store a JSON boolean and a number rather than the Value's raw var.
    setStandAloneValue("shouldMuteInput", (bool) shouldMuteInput.getValue());
    setStandAloneValue("ampInput", (int) ampInput.getValue());
}

void CustomStandalonePluginHolder::reloadAudioDeviceState()
{
    // This is null when the entry is missing or malformed. initialise() then picks the default
    // device, as its last argument asks.
    const auto savedState = elementFromRecord(getStandAloneValue("audioSetup"));
    const auto storedMute = getStandAloneValue("shouldMuteInput");
    // A missing entry means muted, the same as a first start.
    shouldMuteInput = storedMute.isVoid() ? true : (bool) storedMute;
    // Set at once as well: the value's listener is called later, after the device starts.
    ampInput = (int) getStandAloneValue("ampInput");
    ampInputRouting.setChosenInput((int) ampInput.getValue());

    // Opening the device calls audioDeviceAboutToStart(), which gives the routing its active
    // inputs.
    deviceManager.initialise(processor->getMainBusNumInputChannels(), processor->getMainBusNumOutputChannels(),
                             savedState.get(), true);
}

void CustomStandalonePluginHolder::showAudioSettingsDialog()
{
    // Counts the default layout's channels of bus 0. For example, a mono input bus gives 1, and a
    // missing bus gives 0.
    const auto mainBusChannels = [this](bool isInput) {
        const auto* bus = processor->getBus(isInput, 0);
        return bus != nullptr ? std::max(0, bus->getDefaultLayout().size()) : 0;
    };
    auto content = std::make_unique<ZelvoUI::CustomAudioSettingsComponent>(
        deviceManager, mainBusChannels(true), mainBusChannels(false), processorHasPotentialFeedbackLoop,
        shouldMuteInput);
    content->showAmpInputChoice(ampInput);
    // The interface level field appears only for a BaseAudioProcessor.
    if (auto* productProcessor = dynamic_cast<BaseAudioProcessor*>(processor.get()))
        content->showInterfaceLevelField(*productProcessor->getSettings());
    content->setSize(dialogWidth, dialogHeight);
    content->setToRecommendedSize();

    ZelvoUI::PopupWindow::LaunchOptions options;
    options.title = "Audio Settings";
    options.showTitle = true;
    options.showCloseButton = true;
    // The window owns the content. settingsDialog is a SafePointer, so it becomes null once the
    // window closes, and the destructor's delete is then harmless.
    options.content.setOwned(content.release());
    settingsDialog = options.launchAsync();
}

void CustomStandalonePluginHolder::valueChanged(juce::Value& value)
{
    // Only two Values are listened to, so anything that is not ampInput is the mute value.
    if (value.refersToSameSourceAs(ampInput))
        ampInputRouting.setChosenInput((int) value.getValue());
    else
        muteInput = (bool) value.getValue();
}

void CustomStandalonePluginHolder::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Null before createPlugin() and after deletePlugin().
    if (jackMidiInput == nullptr)
        return;
    // The result of open() is not checked: without libjack or a server, the program simply runs
    // without the port.
    if (deviceManager.getCurrentAudioDeviceType() == "JACK" && deviceManager.getCurrentAudioDevice() != nullptr)
        jackMidiInput->open();
    else
        jackMidiInput->close();
}

void CustomStandalonePluginHolder::audioDeviceIOCallbackWithContext(
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData, int numOutputChannels,
    int numSamples, const juce::AudioIODeviceCallbackContext& context) noexcept
{
    // Muted, the player is given no input channels and feeds the processor zeros on every
    // input itself, for a block of any length: a silent buffer sized when the device started
    // would be read past when a JACK server grows its buffer while running.
    if (muteInput) {
        inputChannelData = nullptr;
        numInputChannels = 0;
    } else {
        // The routing hands the player the channels it chose from the device inputs.
        const auto routed = ampInputRouting.route(inputChannelData, numInputChannels);
        inputChannelData = routed.channels;
        numInputChannels = routed.numChannels;
    }

    player.audioDeviceIOCallbackWithContext(inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                            numSamples, context);
}

void CustomStandalonePluginHolder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // This must come before the player starts, so the routing knows which channels the device
    // delivers.
    ampInputRouting.setActiveInputs(device->getActiveInputChannels());
    player.audioDeviceAboutToStart(device);
}

void CustomStandalonePluginHolder::audioDeviceStopped() noexcept
{
    player.audioDeviceStopped();
}
