/*
 * Stacks the device type box, the current type's settings panel and the MIDI input list in one
 * column, and rebuilds them whenever the device manager broadcasts a change. updateAllControls()
 * is the one refresh path: it shows the current type, replaces the settings panel only when the
 * type name differs from the one the panel was built for, refreshes the MIDI list and lays
 * everything out again, which also sets this component's height.
 */
#include "app/audio_settings/custom_audio_device_selector_component.h"

namespace ZelvoUI {
namespace {

constexpr int top = 15;
// A column far taller than any content; rows are cut from its top, and the final height comes from
// where they end.
constexpr int layoutHeight = 3000;

}  // namespace

CustomAudioDeviceSelectorComponent::CustomAudioDeviceSelectorComponent(juce::AudioDeviceManager& manager,
                                                                       int maxInputChannels, int maxOutputChannels)
    : deviceManager(manager),
      setupDetails {&manager, maxInputChannels, maxOutputChannels, itemHeight}
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    // Combo ids are the type's index plus 1, because id 0 is reserved for "nothing selected".
    if (types.size() > 1) {
        deviceTypeBox = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            deviceTypeBox->addItem(types.getUnchecked(i)->getTypeName(), i + 1);
        deviceTypeBox->onChange = [this] { updateDeviceType(); };
        addAndMakeVisible(*deviceTypeBox);
        deviceTypeLabel = std::make_unique<juce::Label>(juce::String(), "Audio device type:");
        deviceTypeLabel->setJustificationType(juce::Justification::centredRight);
        deviceTypeLabel->attachToComponent(deviceTypeBox.get(), true);
    }

    addAndMakeVisible(midiInputList);
    midiInputLabel.setJustificationType(juce::Justification::centredRight);
    midiInputLabel.attachToComponent(&midiInputList, true);

    deviceManager.addChangeListener(this);
    updateAllControls();
}

CustomAudioDeviceSelectorComponent::~CustomAudioDeviceSelectorComponent()
{
    deviceManager.removeChangeListener(this);
}

void CustomAudioDeviceSelectorComponent::resized()
{
    // A quarter of an item height between rows: 6 pixels at the default 24.
    const int space = itemHeight / 4;
    juce::Rectangle<int> column(proportionOfWidth(settingsColumnStart), top, proportionOfWidth(settingsColumnWidth),
                                layoutHeight);

    if (deviceTypeBox != nullptr) {
        deviceTypeBox->setBounds(column.removeFromTop(itemHeight));
        column.removeFromTop(3 * space);
    }

    if (settingsPanel != nullptr) {
        settingsPanel->resized();
        // The panel sizes itself in its own resized() first, so its height is known here; it spans
        // the full width because it lines up its own labels and column by the same width shares.
        settingsPanel->setBounds(column.removeFromTop(settingsPanel->getHeight()).withX(0).withWidth(getWidth()));
        column.removeFromTop(space);
    }

    midiInputList.setBounds(column.removeFromTop(midiInputList.getHeight()));
    column.removeFromTop(space);

    // Height is where the last row ended plus one item height of margin below.
    setSize(getWidth(), column.getY() + itemHeight);
}

void CustomAudioDeviceSelectorComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void CustomAudioDeviceSelectorComponent::updateAllControls()
{
    const auto currentType = deviceManager.getCurrentAudioDeviceType();
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText(currentType, juce::dontSendNotification);

    // The panel listens to the manager itself, so a change that keeps the type only needs a new
    // panel when none exists yet.
    if (settingsPanel == nullptr || settingsPanelType != currentType) {
        settingsPanel.reset();
        settingsPanelType = currentType;
        // Null only when the manager offers no types at all, and then no panel is shown.
        if (auto* type = findCurrentType()) {
            settingsPanel = std::make_unique<CustomAudioDeviceSettingsPanel>(*type, setupDetails);
            addAndMakeVisible(*settingsPanel);
            settingsPanel->updateAllControls();
        }
    }
    midiInputList.refresh();
    // Controls may have appeared or vanished, so the column and this component's height are
    // recomputed.
    resized();
}

void CustomAudioDeviceSelectorComponent::updateDeviceType()
{
    // OwnedArray's operator[] returns null for an index out of range, so id 0 (index -1) does
    // nothing.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeBox->getSelectedId() - 1]) {
        deviceManager.setCurrentAudioDeviceType(type->getTypeName(), true);
        updateAllControls();  // the manager sends no change when the type stays the same
    }
}

juce::AudioIODeviceType* CustomAudioDeviceSelectorComponent::findCurrentType() const
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    for (auto* type : types)
        if (type->getTypeName() == settingsPanelType)
            return type;
    // A manager that has not opened anything yet still shows its first type.
    return types.getFirst();
}

}  // namespace ZelvoUI
