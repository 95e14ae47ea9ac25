/*
 * Shows a control's value bubble in answer to the control's mouse events. Hovering or pressing
 * creates the bubble, dragging and releasing refresh its text from the text source, and hold times
 * start the countdown after which the bubble fades and removes itself through deleteBubble. The
 * bubble goes into bubbleParent when one is set, and onto the desktop otherwise. Hovering does not
 * bring a bubble back until reshowGap has passed since the last one was removed.
 */
#include "ui/controls/popup_bubble_handler.h"

namespace ZelvoUI {

PopupBubbleHandler::PopupBubbleHandler(juce::Component& controlToFollow, std::function<juce::String()> textSource)
    : control(controlToFollow),
      bubbleText(std::move(textSource))
{
    // Listens to the control's own events only, not to those of its children.
    control.addMouseListener(this, false);
}

PopupBubbleHandler::~PopupBubbleHandler()
{
    control.removeMouseListener(this);
    deleteBubble();
}

void PopupBubbleHandler::setBubblePlacement(int newPlacement, int newDistance)
{
    if (newPlacement != placement) {
        // Switching to none removes any bubble and stops bubbles from showing; switching away from
        // none turns showing back on.
        if (newPlacement == none) {
            deleteBubble();
            enabled = false;
        } else if (placement == none) {
            enabled = true;
        }
    }

    placement = newPlacement;
    distance = newDistance;
    if (bubble != nullptr)
        bubble->setPlacement(placement, distance);
}

void PopupBubbleHandler::setShowBubbles(bool shouldShow)
{
    // Bubbles show only with both a placement and this flag; turning them off also removes any
    // shown bubble.
    enabled = placement != none && shouldShow;
    if (!enabled)
        deleteBubble();
}

void PopupBubbleHandler::showPopupBubble()
{
    // Only one bubble exists at a time; a call while one is shown does nothing.
    if (bubble != nullptr || !enabled)
        return;

    // Only a desktop bubble follows the control's scale. The callback deletes the bubble from
    // inside its own timer callback.
    bubble = std::make_unique<PopupBubbleComponent>(control, bubbleParent == nullptr, [this] { deleteBubble(); });

    if (bubbleParent != nullptr)
        bubbleParent->addAndMakeVisible(*bubble);
    else
        bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                             juce::ComponentPeer::windowIgnoresKeyPresses);

    bubble->setFadeDuration(fadeDuration);
    bubble->setPlacement(placement, distance);
    bubble->setVisible(true);
    // The text comes last, because setText places the bubble using its parent and its placement,
    // which are set above.
    bubble->setText(bubbleText());
}

void PopupBubbleHandler::mouseMove(const juce::MouseEvent&)
{
    // Ignored within reshowGap of the last removal, and when the pointer is over neither the
    // control nor its children.
    if (juce::Time::getMillisecondCounterHiRes() - lastHideTime <= reshowGap || !control.isMouseOver(true))
        return;

    showPopupBubble();
    holdBubble(holdAfterInteraction);
}

void PopupBubbleHandler::mouseExit(const juce::MouseEvent&)
{
    // Leaving starts the countdown to the fade, but only for a bubble that exists.
    holdBubble(holdAfterMouseExit);
}

void PopupBubbleHandler::mouseDown(const juce::MouseEvent&)
{
    // A disabled control neither shows nor refreshes a bubble when pressed or released.
    if (!control.isEnabled())
        return;

    showPopupBubble();
    if (bubble != nullptr) {
        bubble->setText(bubbleText());
        // Pressing resets alpha to fully shown, which cancels a fade that is already running.
        bubble->setFadeAlpha(-1.0f);
    }
}

void PopupBubbleHandler::mouseDrag(const juce::MouseEvent&)
{
    updateBubbleText();
}

void PopupBubbleHandler::mouseUp(const juce::MouseEvent&)
{
    if (!control.isEnabled())
        return;

    // The control's own handling has run: a button has toggled and its click action set the text.
    updateBubbleText();
    holdBubble(holdAfterInteraction);
}

void PopupBubbleHandler::mouseDoubleClick(const juce::MouseEvent&)
{
    updateBubbleText();
    holdBubble(holdAfterInteraction);
}

void PopupBubbleHandler::updateBubbleText()
{
    if (bubble != nullptr)
        bubble->setText(bubbleText());
}

void PopupBubbleHandler::holdBubble(int milliseconds)
{
    if (bubble != nullptr)
        bubble->setHoldTime(milliseconds);
}

void PopupBubbleHandler::deleteBubble()
{
    if (bubble == nullptr)
        return;
    bubble.reset();
    // The time of removal decides when the next hover may show a bubble again in mouseMove.
    lastHideTime = juce::Time::getMillisecondCounterHiRes();
}

}  // namespace ZelvoUI
