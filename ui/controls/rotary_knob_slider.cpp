/*
 * Builds a velocity-dragged rotary slider with no text box and no framework popup, painted as one
 * frame of a filmstrip chosen from the value. The mouse handlers hide the pointer on press and
 * restore it on release, and send menu clicks to onPopupMenuClick when it is set.
 */
#include "ui/controls/rotary_knob_slider.h"

#include <cmath>

namespace ZelvoUI {

RotaryKnobSlider::RotaryKnobSlider()
    : juce::Slider(RotaryHorizontalVerticalDrag, NoTextBox)
{
    setTextBoxStyle(NoTextBox, false, 50, 15);
    // The value bubble replaces the framework's own value popup.
    setPopupDisplayEnabled(false, false, nullptr, 2000);
    setVelocityBasedMode(true);
    setVelocityModeParameters(1.0, 1, 0.05, true);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void RotaryKnobSlider::setKnobImage(const juce::Image& image)
{
    knobImage = image;
    setSize(image.getWidth(), image.getWidth());
}

juce::String RotaryKnobSlider::getBubbleText()
{
    return getTextFromValue(getValue());
}

void RotaryKnobSlider::paint(juce::Graphics& g)
{
    if (!knobImage.isValid())
        return;

    const double proportion = valueToProportionOfLength(getValue());
    const int frameHeight = knobImage.getHeight() / frameCount;
    // Example: proportion 0.5 gives ceil(63.5) = 64; 0 gives frame 0 and 1 gives frame 127.
    const int frame = juce::jlimit(0, frameCount - 1, static_cast<int>(std::ceil(proportion * (frameCount - 1))));
    const int imageWidth = knobImage.getWidth();

    g.drawImage(knobImage, static_cast<int>(std::floor((getWidth() - imageWidth) / 2.0)),
                static_cast<int>(std::floor((getHeight() - frameHeight) / 2.0)), imageWidth, frameHeight, 0,
                frame * frameHeight, imageWidth, frameHeight);
}

void RotaryKnobSlider::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    // A menu click never reaches the slider, so no drag starts and the pointer stays visible.
    if (onPopupMenuClick && event.mods.isPopupMenu()) {
        onPopupMenuClick();
        return;
    }

    juce::Slider::mouseDown(event);
    setMouseCursor(juce::MouseCursor::NoCursor);
    dragStartScreenPosition = event.getScreenPosition().toFloat();
}

void RotaryKnobSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (!(onPopupMenuClick && event.mods.isPopupMenu()))
        juce::Slider::mouseDrag(event);
}

void RotaryKnobSlider::mouseUp(const juce::MouseEvent& event)
{
    // Skips the same cases mouseDown turned away, which never hid the pointer or recorded a start
    // position.
    if (!isEnabled() || (onPopupMenuClick && event.mods.isPopupMenu()))
        return;

    juce::Slider::mouseUp(event);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    movePointerTo(dragStartScreenPosition);
}

// Virtual so a subclass can replace how the pointer is moved.
void RotaryKnobSlider::movePointerTo(juce::Point<float> screenPosition)
{
    juce::Desktop::setMousePosition(screenPosition.roundToInt());
}

}  // namespace ZelvoUI
