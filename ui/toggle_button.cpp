/*
 * Each mouse handler first passes the event to the framework button, then drives the bubble.
 * Hovering shows a pointing-hand cursor and shows the bubble again. A press holds the bubble
 * fully. A drag or release refreshes its text, and a release then holds it before it fades.
 */
#include "ui/toggle_button.h"

namespace ZelvoUI {

void ToggleButton::mouseEnter(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseEnter(event);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void ToggleButton::mouseExit(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseExit(event);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    holdBubbleAfterMouseExit();
}

void ToggleButton::mouseMove(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseMove(event);
    showBubbleOnHover();
}

void ToggleButton::mouseDown(const juce::MouseEvent& event)
{
    // A disabled button neither toggles nor shows a bubble; mouseUp returns early the same way.
    if (!isEnabled())
        return;

    juce::ToggleButton::mouseDown(event);
    showBubbleWhileHeld();
}

void ToggleButton::mouseDrag(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseDrag(event);
    updateBubbleText();
}

void ToggleButton::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;

    // The button's own handling toggles it and runs its click action, which sets the new text.
    juce::ToggleButton::mouseUp(event);
    updateBubbleText();
    // The hold starts only at release, so the bubble stays for holdAfterInteraction ms (2000 by
    // default) before fading.
    holdBubbleAfterInteraction();
}

}  // namespace ZelvoUI
