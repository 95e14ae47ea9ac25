/*
 * Builds the controls for one device type on demand and keeps them in step with the device
 * manager. Each change broadcast runs updateAllControls(), which creates missing controls, refills
 * their choices from the type and the current device, and lays the panel out again. With no device
 * open, the channel lists and the rate and buffer boxes are dropped while the device boxes stay,
 * showing "none". User edits go through applyChange(), which copies the manager's current setup,
 * alters one part and hands it back through applySetup(); the broadcast that follows refreshes the
 * controls.
 */
#include "app/audio_settings/custom_audio_device_settings_panel.h"

#include "app/audio_settings/custom_channel_selector_list_box.h"
#include "app/audio_settings/custom_simple_device_manager_input_level_meter.h"

namespace ZelvoUI {
namespace {

// Upper bound in pixels passed to each channel list's getBestHeight().
constexpr int longestChannelListHeight = 100;
// More than any panel needs, so rows are never squeezed.
constexpr int layoutHeight = 3000;
// A device that reports no rate still gets buffer lengths in milliseconds.
constexpr double fallbackSampleRate = 48000.0;

const char* const noDeviceText = "<< none >>";

// An attached label places itself left of its control and follows it, so layout only has to
// position the control.
std::unique_ptr<juce::Label> labelFor(juce::Component& control, const juce::String& text)
{
    auto label = std::make_unique<juce::Label>(juce::String(), text);
    label->attachToComponent(&control, true);
    return label;
}

}  // namespace

CustomAudioDeviceSettingsPanel::CustomAudioDeviceSettingsPanel(juce::AudioIODeviceType& deviceType,
                                                               const AudioDeviceSetupDetails& setupDetails)
    : type(deviceType),
      setup(setupDetails)
{
    // The type's device lists are filled by scanning, and getDeviceNames() and getIndexOfDevice()
    // below depend on it.
    type.scanForDevices();
    // Registered here and removed in the destructor, so every broadcast calls updateAllControls()
    // while the panel lives.
    setup.manager->addChangeListener(this);
}

CustomAudioDeviceSettingsPanel::~CustomAudioDeviceSettingsPanel()
{
    setup.manager->removeChangeListener(this);
}

void CustomAudioDeviceSettingsPanel::resized()
{
    const int itemHeight = setup.itemHeight;
    const int space = itemHeight / 4;
    juce::Rectangle<int> column(proportionOfWidth(settingsColumnStart), 0, proportionOfWidth(settingsColumnWidth),
                                layoutHeight);

    if (outputDeviceBox != nullptr) {
        auto row = column.removeFromTop(itemHeight);
        if (testButton != nullptr) {
            testButton->changeWidthToFitText(itemHeight);
            // The test button's width fits its text but is capped to the row, so a narrow panel
            // cannot push it past the row's left edge.
            testButton->setBounds(row.removeFromRight(std::min(testButton->getWidth(), row.getWidth())));
            row.removeFromRight(space);
        }
        outputDeviceBox->setBounds(row);
        column.removeFromTop(space);
    }

    if (inputDeviceBox != nullptr) {
        auto row = column.removeFromTop(itemHeight);
        // The meter takes the test button's width so the two line up in one column; with no button
        // it takes a sixth of the row, for example 50 of 300 pixels.
        inputLevelMeter->setBounds(
            row.removeFromRight(testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6));
        row.removeFromRight(space);
        inputDeviceBox->setBounds(row);
        column.removeFromTop(space);
    }

    // Output channels first, then input; a list that does not exist takes no space.
    for (auto [list, label] : {std::pair {outputChannelList.get(), outputChannelLabel.get()},
                               std::pair {inputChannelList.get(), inputChannelLabel.get()}}) {
        if (list == nullptr)
            continue;
        list->setBounds(column.removeFromTop(list->getBestHeight(longestChannelListHeight)));
        // The label runs from the panel's left edge to the column start and is centred on its
        // list: a list centred at y 100 with 24-pixel items gets a label from 88 to 112.
        label->setBounds(0, list->getBounds().getCentreY() - itemHeight / 2, column.getX(), itemHeight);
        column.removeFromTop(space);
    }

    // Two more spaces on top of the one after the last list set the rate and buffer boxes apart as
    // a group.
    column.removeFromTop(2 * space);

    for (auto* box : {sampleRateBox.get(), bufferSizeBox.get()}) {
        if (box == nullptr)
            continue;
        box->setBounds(column.removeFromTop(itemHeight));
        column.removeFromTop(space);
    }

    // The column starts at y 0, so its top now equals the height the rows used.
    setSize(getWidth(), column.getY());
}

void CustomAudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputDeviceBox();
    updateInputDeviceBox();

    // The device boxes above are refreshed whether or not a device is open; everything below needs
    // one.
    if (auto* device = setup.manager->getCurrentAudioDevice()) {
        // The device's channel counts decide whether each list exists; a count of 0 removes the
        // list and its label.
        updateChannelList(outputChannelList, outputChannelLabel, false, device->getOutputChannelNames().size());
        updateChannelList(inputChannelList, inputChannelLabel, true, device->getInputChannelNames().size());
        updateSampleRateBox(*device);
        updateBufferSizeBox(*device);
    } else {
        outputChannelLabel.reset();
        inputChannelLabel.reset();
        outputChannelList.reset();
        inputChannelList.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        sampleRateBox.reset();
        bufferSizeBox.reset();
        // -1 is the "none" item that fillWithDeviceNames() appends, so the boxes show that no
        // device is open.
        for (auto* box : {outputDeviceBox.get(), inputDeviceBox.get()})
            if (box != nullptr)
                box->setSelectedId(-1, juce::dontSendNotification);
    }

    resized();
}

void CustomAudioDeviceSettingsPanel::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void CustomAudioDeviceSettingsPanel::updateOutputDeviceBox()
{
    // On a type with a single list of devices the output box is the only device box, labelled
    // "Device:", and serves both sides even when no output channels are wanted.
    if (setup.maxNumOutputChannels > 0 || !type.hasSeparateInputsAndOutputs()) {
        if (outputDeviceBox == nullptr) {
            outputDeviceBox = std::make_unique<juce::ComboBox>();
            outputDeviceBox->onChange = [this] { applyChange(Change::outputDevice); };
            addAndMakeVisible(*outputDeviceBox);
            outputDeviceLabel = labelFor(*outputDeviceBox, type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:");

            // A test tone needs output channels, so the button exists only when outputs are
            // wanted.
            if (setup.maxNumOutputChannels > 0) {
                testButton = std::make_unique<juce::TextButton>("Test", "Plays a test tone");
                testButton->onClick = [this] { setup.manager->playTestSound(); };
                addAndMakeVisible(*testButton);
            }
        }
        // Refilled on every update so the list follows the type's devices; filling leaves "none"
        // selected and showCurrentDevice() then picks the open device.
        fillWithDeviceNames(*outputDeviceBox, false);
    }
    showCurrentDevice(outputDeviceBox.get(), false);
}

void CustomAudioDeviceSettingsPanel::updateInputDeviceBox()
{
    // Types with one list have no separate input box; the output box covers the input side.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs()) {
        if (inputDeviceBox == nullptr) {
            inputDeviceBox = std::make_unique<juce::ComboBox>();
            inputDeviceBox->onChange = [this] { applyChange(Change::inputDevice); };
            addAndMakeVisible(*inputDeviceBox);
            inputDeviceLabel = labelFor(*inputDeviceBox, "Input:");
            inputLevelMeter = std::make_unique<CustomSimpleDeviceManagerInputLevelMeter>(*setup.manager);
            addAndMakeVisible(*inputLevelMeter);
        }
        fillWithDeviceNames(*inputDeviceBox, true);
    }
    showCurrentDevice(inputDeviceBox.get(), true);
}

void CustomAudioDeviceSettingsPanel::updateChannelList(std::unique_ptr<CustomChannelSelectorListBox>& list,
                                                       std::unique_ptr<juce::Label>& label, bool isInput,
                                                       int deviceChannelCount)
{
    const int maximum = isInput ? setup.maxNumInputChannels : setup.maxNumOutputChannels;
    // The list goes when its side is not wanted or the device has no channels on that side, so
    // stale rows are never shown.
    if (maximum <= 0 || deviceChannelCount <= 0) {
        label.reset();
        list.reset();
        return;
    }

    if (list == nullptr) {
        using Direction = CustomChannelSelectorListBox::Direction;
        list = std::make_unique<CustomChannelSelectorListBox>(*this, isInput ? Direction::input : Direction::output,
                                                              isInput ? "(no audio input channels found)"
                                                                      : "(no audio output channels found)");
        addAndMakeVisible(*list);
        label = std::make_unique<juce::Label>(juce::String(),
                                              isInput ? "Active input channels:" : "Active output channels:");
        label->setJustificationType(juce::Justification::centredRight);
        addAndMakeVisible(*label);
    }
    list->refresh();
}

void CustomAudioDeviceSettingsPanel::updateSampleRateBox(juce::AudioIODevice& device)
{
    if (sampleRateBox == nullptr) {
        sampleRateBox = std::make_unique<juce::ComboBox>();
        sampleRateBox->onChange = [this] { applyChange(Change::sampleRate); };
        addAndMakeVisible(*sampleRateBox);
        sampleRateLabel = labelFor(*sampleRateBox, "Sample rate:");
    }

    sampleRateBox->clear(juce::dontSendNotification);
    for (const double rate : device.getAvailableSampleRates())
        sampleRateBox->addItem(juce::String(juce::roundToInt(rate)) + " Hz", juce::roundToInt(rate));
    // The current rate is rounded the same way; a rate missing from the list leaves nothing
    // selected.
    sampleRateBox->setSelectedId(juce::roundToInt(device.getCurrentSampleRate()), juce::dontSendNotification);
}

void CustomAudioDeviceSettingsPanel::updateBufferSizeBox(juce::AudioIODevice& device)
{
    if (bufferSizeBox == nullptr) {
        bufferSizeBox = std::make_unique<juce::ComboBox>();
        bufferSizeBox->onChange = [this] { applyChange(Change::bufferSize); };
        addAndMakeVisible(*bufferSizeBox);
        bufferSizeLabel = labelFor(*bufferSizeBox, "Audio buffer size:");
    }

    double rate = device.getCurrentSampleRate();
    // A zero rate would divide by zero below, so the fallback rate is used instead.
    if (rate == 0.0)
        rate = fallbackSampleRate;
    bufferSizeBox->clear(juce::dontSendNotification);
    // The id is the size in samples; 256 samples at 48000 Hz gives 256 × 1000 / 48000 ≈ 5.3, shown
    // as "256 samples (5.3 ms)".
    for (const int size : device.getAvailableBufferSizes())
        bufferSizeBox->addItem(juce::String(size) + " samples (" + juce::String(size * 1000.0 / rate, 1) + " ms)",
                               size);
    bufferSizeBox->setSelectedId(device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
}

void CustomAudioDeviceSettingsPanel::fillWithDeviceNames(juce::ComboBox& box, bool isInput)
{
    const auto names = type.getDeviceNames(isInput);
    box.clear(juce::dontSendNotification);
    // Ids are index plus 1, since id 0 means no selection; getIndexOfDevice() is turned back into
    // an id the same way.
    for (int i = 0; i < names.size(); ++i)
        box.addItem(names[i], i + 1);
    // -1 marks the "none" item, which applyChange() turns into an empty device name.
    box.addItem(noDeviceText, -1);
    box.setSelectedId(-1, juce::dontSendNotification);
}

void CustomAudioDeviceSettingsPanel::showCurrentDevice(juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;
    // An index below 0, as when no device is open or it is not in this list, selects "none"; index
    // 2 selects id 3.
    const int index = type.getIndexOfDevice(setup.manager->getCurrentAudioDevice(), isInput);
    box->setSelectedId(index < 0 ? -1 : index + 1, juce::dontSendNotification);
    // The test tone is offered only while the output box shows a real device.
    if (testButton != nullptr && !isInput)
        testButton->setEnabled(index >= 0);
}

void CustomAudioDeviceSettingsPanel::applyChange(Change change)
{
    auto newSetup = setup.manager->getAudioDeviceSetup();
    // A box that does not exist keeps the setup's current name, the "none" item gives an empty
    // name, and any other item gives its text.
    const auto chosenName = [](juce::ComboBox* box, const juce::String& current) {
        if (box == nullptr)
            return current;
        return box->getSelectedId() < 0 ? juce::String() : box->getText();
    };

    switch (change) {
    case Change::outputDevice:
    case Change::inputDevice:
        newSetup.outputDeviceName = chosenName(outputDeviceBox.get(), newSetup.outputDeviceName);
        newSetup.inputDeviceName = chosenName(inputDeviceBox.get(), newSetup.inputDeviceName);
        // With one list for both sides, the input side always opens the device chosen in the
        // output box.
        if (!type.hasSeparateInputsAndOutputs())
            newSetup.inputDeviceName = newSetup.outputDeviceName;
        // The new device's own channels are the sensible start for the side that changed.
        if (change == Change::inputDevice)
            newSetup.useDefaultInputChannels = true;
        else
            newSetup.useDefaultOutputChannels = true;
        // The boxes are reselected from what the manager actually opened, so after a failed open
        // they show the device in use, not the rejected choice.
        applySetup(newSetup);
        showCurrentDevice(inputDeviceBox.get(), true);
        showCurrentDevice(outputDeviceBox.get(), false);
        resized();
        break;
    case Change::sampleRate:
        // Ids are the rounded rates, so the id is the rate to ask for; an id of 0 or below means
        // nothing valid is selected and the setup is left unchanged.
        if (sampleRateBox->getSelectedId() > 0) {
            newSetup.sampleRate = sampleRateBox->getSelectedId();
            applySetup(newSetup);
        }
        break;
    case Change::bufferSize:
        if (bufferSizeBox->getSelectedId() > 0) {
            newSetup.bufferSize = bufferSizeBox->getSelectedId();
            applySetup(newSetup);
        }
        break;
    }
}

void CustomAudioDeviceSettingsPanel::applySetup(const juce::AudioDeviceManager::AudioDeviceSetup& newSetup)
{
    // The manager returns an error text, empty on success; true marks the setup as the user's own
    // choice.
    const auto error = setup.manager->setAudioDeviceSetup(newSetup, true);
    // showMessageBox is a std::function that can be emptied, so it is called only when set.
    if (error.isNotEmpty() && showMessageBox)
        showMessageBox(juce::MessageBoxOptions()
                           .withIconType(juce::MessageBoxIconType::WarningIcon)
                           .withTitle("Error when trying to open audio device!")
                           .withMessage(error)
                           .withButton("OK"));
}

}  // namespace ZelvoUI
