/*
 * Lays out a filmstrip switch and an optional caption image within one component, sized to enclose
 * both. Each setCaptionImage call replaces the caption and works from the switch's current size,
 * while setSwitchImage resets the container to a square without moving the caption, so the caption
 * layout holds only when setCaptionImage runs after setSwitchImage.
 */
#include "ui/controls/toggle_switch_button_container.h"

namespace ZelvoUI {

namespace {

// Half of a size, rounded up.
int halfUp(int value)
{
    // Example: 25 gives 13 and 24 gives 12.
    return (value + 1) / 2;
}

}  // namespace

ToggleSwitchButtonContainer::ToggleSwitchButtonContainer()
{
    addAndMakeVisible(toggleSwitch);
}

void ToggleSwitchButtonContainer::setSwitchImage(const juce::Image& image, juce::uint8 frameCount,
                                                 juce::uint8 pressedFrame, juce::uint8 onFrame)
{
    toggleSwitch.setSwitchImage(image, frameCount, pressedFrame, onFrame);
    setSize(toggleSwitch.getWidth(), toggleSwitch.getWidth());
}

void ToggleSwitchButtonContainer::setCaptionImage(const juce::Image& image, int position, int gap)
{
    if (!image.isValid()) {
        caption.reset();
        setSize(toggleSwitch.getWidth(), toggleSwitch.getHeight());
        toggleSwitch.setTopLeftPosition(0, 0);
        return;
    }

    caption = std::make_unique<juce::ImageComponent>();
    caption->setImage(image, juce::RectanglePlacement::centred);
    caption->setSize(image.getWidth(), image.getHeight());

    const int switchWidth = toggleSwitch.getWidth();
    const int switchHeight = toggleSwitch.getHeight();
    const int captionWidth = caption->getWidth();
    const int captionHeight = caption->getHeight();
    const int width = juce::jmax(switchWidth, captionWidth);
    const int height = juce::jmax(switchHeight, captionHeight);

    switch (position) {
    case captionAbove:
        // Example: switch 40×40, caption 60×12, gap 4: the caption sits at (0, 0), the switch's
        // centre lands at (30, 36) so it spans y 16 to 56, and the container becomes 60×56.
        caption->setCentrePosition(halfUp(width), halfUp(captionHeight));
        toggleSwitch.setCentrePosition(halfUp(width), gap + captionHeight + halfUp(switchHeight));
        setSize(width, toggleSwitch.getBottom());
        break;
    case captionBelow:
        toggleSwitch.setCentrePosition(halfUp(width), halfUp(switchHeight));
        caption->setCentrePosition(halfUp(width), gap + halfUp(captionHeight) + toggleSwitch.getBottom());
        setSize(width, caption->getBottom());
        break;
    case captionRight:
        toggleSwitch.setCentrePosition(halfUp(switchWidth), halfUp(height));
        // The caption's top is set so its middle matches the switch's middle; captionLeft mirrors
        // this with the switch pushed right by the caption width plus the gap.
        caption->setTopLeftPosition(toggleSwitch.getRight() + gap,
                                    toggleSwitch.getBounds().getCentreY() - captionHeight / 2);
        setSize(caption->getRight(), height);
        break;
    case captionLeft:
        toggleSwitch.setCentrePosition(gap + captionWidth + halfUp(switchWidth), halfUp(height));
        caption->setTopLeftPosition(0, toggleSwitch.getBounds().getCentreY() - captionHeight / 2);
        setSize(toggleSwitch.getRight(), height);
        break;
    // Any other position leaves the new caption at the top-left and the container's size
    // unchanged.
    default:
        break;
    }
    addAndMakeVisible(*caption);
}

}  // namespace ZelvoUI
