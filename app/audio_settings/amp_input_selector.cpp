/*
 * Keeps a combo box and a shared value in step: the box lists "First active input" under id 1 and
 * the current device's input names under ids 2 onward, while the value holds 0 or an input counted
 * from 1. refresh() rebuilds the list whenever the value or the device manager changes. Picking an
 * item goes through choose(), which stores the input and, when the device has that input off,
 * switches it on.
 */
#include "app/audio_settings/amp_input_selector.h"

#include "app/audio_settings/custom_audio_device_settings_panel.h"

namespace ZelvoUI {
namespace {

// Combo box ids: the first active input, then each device input after it.
constexpr int firstActiveInputId = 1;

}  // namespace

AmpInputSelector::AmpInputSelector(juce::AudioDeviceManager& manager, const juce::Value& choiceToFollow)
    : deviceManager(manager)
{
    // referTo shares the holder's underlying value, so a store here reaches the holder, and the
    // holder's changes arrive through valueChanged().
    choice.referTo(choiceToFollow);
    choice.addListener(this);
    deviceManager.addChangeListener(this);

    addAndMakeVisible(comboBox);
    addAndMakeVisible(label);
    label.attachToComponent(&comboBox, true);
    comboBox.setTooltip("The input the guitar is plugged into; it alone feeds the amplifier");
    comboBox.onChange = [this] {
        // Id 0 means nothing is selected, as when the stored input is not on this device, so there
        // is nothing to store; id 3 stores input 2.
        if (const int id = comboBox.getSelectedId(); id != 0)
            choose(id - firstActiveInputId);
    };
    refresh();
}

AmpInputSelector::~AmpInputSelector()
{
    deviceManager.removeChangeListener(this);
    choice.removeListener(this);
}

void AmpInputSelector::resized()
{
    comboBox.setBounds(proportionOfWidth(settingsColumnStart), 0, proportionOfWidth(settingsColumnWidth), getHeight());
}

void AmpInputSelector::refresh()
{
    comboBox.clear(juce::dontSendNotification);
    comboBox.addItem("First active input", firstActiveInputId);
    juce::StringArray inputNames;
    if (auto* device = deviceManager.getCurrentAudioDevice())
        inputNames = device->getInputChannelNames();
    for (int input = 0; input < inputNames.size(); ++input)
        comboBox.addItem(inputNames[input], firstActiveInputId + input + 1);

    // A choice this device does not have stays stored for the device that has it.
    const int chosen = (int) choice.getValue();
    comboBox.setTextWhenNothingSelected("Input " + juce::String(chosen) + ", not on this device");
    // Chosen 0 selects id 1, and a negative value is clamped to id 1 as well; chosen 3 on a
    // two-input device gives id 0, which shows the text above.
    comboBox.setSelectedId(chosen <= inputNames.size() ? firstActiveInputId + juce::jmax(0, chosen) : 0,
                           juce::dontSendNotification);
}

void AmpInputSelector::choose(int inputNumber)
{
    // The choice is stored before any early return, so it is kept even with no device open or with
    // the input already on.
    choice = inputNumber;
    auto* device = deviceManager.getCurrentAudioDevice();
    // Input numbers count from 1 and the channel bits from 0, so input 2 is bit 1.
    if (inputNumber <= 0 || device == nullptr || device->getActiveInputChannels()[inputNumber - 1])
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputChannels.setBit(inputNumber - 1);
    // With the default flag cleared, the manager opens the channels in inputChannels as given, now
    // including the new bit.
    setup.useDefaultInputChannels = false;
    deviceManager.setAudioDeviceSetup(setup, true);
}

}  // namespace ZelvoUI
