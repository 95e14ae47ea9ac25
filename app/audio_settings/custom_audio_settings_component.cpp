/*
 * Stacks the optional feedback row, the optional amplifier input row and the device selector from
 * top to bottom, and sizes itself to fit them. The selector sets its own height when the device
 * changes; childBoundsChanged() catches that and recomputes this component's height. The
 * isResizing flag keeps the selector bounds set inside resized() from starting that recomputation
 * again.
 */
#include "app/audio_settings/custom_audio_settings_component.h"

#include "ui/look/theme.h"

namespace ZelvoUI {

CustomAudioSettingsComponent::CustomAudioSettingsComponent(juce::AudioDeviceManager& manager,
                                                           int maxInputChannels, int maxOutputChannels,
                                                           bool potentialFeedbackLoop,
                                                           const juce::Value& muteInputValue)
    : deviceManager(manager),
      deviceSelector(manager, maxInputChannels, maxOutputChannels),
      hasPotentialFeedbackLoop(potentialFeedbackLoop)
{
    setOpaque(true);
    addAndMakeVisible(deviceSelector);

    // Bound even when the row is hidden, so the toggle and the holder's mute value stay in step in
    // both directions.
    muteInputButton.getToggleStateValue().referTo(muteInputValue);
    // Without a way for the output to reach the input there is nothing to mute against.
    if (hasPotentialFeedbackLoop) {
        addAndMakeVisible(muteInputButton);
        addAndMakeVisible(feedbackLoopLabel);
        feedbackLoopLabel.attachToComponent(&muteInputButton, true);
    }
}

int CustomAudioSettingsComponent::feedbackRowHeight() const
{
    const int itemHeight = deviceSelector.getItemHeight();
    // Half an item height of gap above the row plus the row itself: 36 pixels at 24, or 0 when
    // there is no row.
    return hasPotentialFeedbackLoop ? itemHeight + itemHeight / 2 : 0;
}

int CustomAudioSettingsComponent::ampInputRowHeight() const
{
    const int itemHeight = deviceSelector.getItemHeight();
    return ampInputSelector != nullptr ? itemHeight + itemHeight / 2 : 0;
}

void CustomAudioSettingsComponent::showAmpInputChoice(const juce::Value& choice)
{
    // A second call replaces the earlier selector, which removes its listeners as it is destroyed.
    ampInputSelector = std::make_unique<AmpInputSelector>(deviceManager, choice);
    addAndMakeVisible(*ampInputSelector);
    resized();
}

void CustomAudioSettingsComponent::setToRecommendedSize()
{
    // Only the height changes; the width stays whatever the dialog gave.
    setSize(getWidth(), deviceSelector.getHeight() + feedbackRowHeight() + ampInputRowHeight());
}

void CustomAudioSettingsComponent::paint(juce::Graphics& g)
{
    g.fillAll(Theme::get().popupBackgroundColour);
}

void CustomAudioSettingsComponent::resized()
{
    // isResizing stays true for this whole call and is restored on exit, so bounds the selector
    // sets on itself during layout do not call setToRecommendedSize() again.
    const juce::ScopedValueSetter<bool> resizing(isResizing, true);
    auto area = getLocalBounds();
    if (hasPotentialFeedbackLoop) {
        const int itemHeight = deviceSelector.getItemHeight();
        // Placed at half an item height inside the feedback row that the next line removes from
        // the area.
        muteInputButton.setBounds(proportionOfWidth(settingsColumnStart), itemHeight / 2,
                                  proportionOfWidth(settingsColumnWidth), itemHeight);
        area.removeFromTop(feedbackRowHeight());
    }
    if (ampInputSelector != nullptr) {
        const int itemHeight = deviceSelector.getItemHeight();
        // The half-height gap is trimmed from the top, so a 36-pixel row gives the selector 24
        // pixels starting 12 pixels down.
        ampInputSelector->setBounds(area.removeFromTop(ampInputRowHeight()).withTrimmedTop(itemHeight / 2));
    }
    deviceSelector.setBounds(area);
}

// setToRecommendedSize() calls resized() again, where the isResizing flag blocks a further pass,
// so the recursion stops after one level.
void CustomAudioSettingsComponent::childBoundsChanged(juce::Component* child)
{
    // The selector sets its own height whenever the device changes; the dialog follows it.
    if (child == &deviceSelector && !isResizing)
        setToRecommendedSize();
}

}  // namespace ZelvoUI
