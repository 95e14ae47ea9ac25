/*
 * Manages one popup bubble for an owner component. The bubble is created on demand while enabled,
 * either as a child of bubbleParent or, without one, as a temporary desktop window that ignores
 * clicks and keys. It is deleted when bubbles are turned off, when its own callback asks, or on
 * destruction. Each deletion stamps lastHideTime so hover cannot reshow it too soon.
 */
#include "ui/popup_bubble_handler.h"

namespace ZelvoUI {

PopupBubbleHandler::~PopupBubbleHandler()
{
    deleteBubble();
}

void PopupBubbleHandler::setBubblePlacement(int newPlacement, int newDistance)
{
    // Leaving none re-enables bubbles even if setShowBubbles(false) was called earlier.
    if (newPlacement != placement) {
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
    // Placement none keeps bubbles off whatever shouldShow says.
    enabled = placement != none && shouldShow;
    if (!enabled)
        deleteBubble();
}

void PopupBubbleHandler::showPopupBubble()
{
    if (bubble != nullptr || !enabled)
        return;

    auto& owner = getBubbleOwner();
    // The bubble's callback deletes it through this handler.
    bubble = std::make_unique<PopupBubbleComponent>(owner, bubbleParent == nullptr, [this] { deleteBubble(); });

    if (bubbleParent != nullptr)
        bubbleParent->addAndMakeVisible(*bubble);
    else
        bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                             juce::ComponentPeer::windowIgnoresKeyPresses);

    bubble->setFadeDuration(fadeDuration);
    bubble->setPlacement(placement, distance);
    bubble->setVisible(true);
    bubble->setText(getBubbleText());
}

void PopupBubbleHandler::showBubbleWhileHeld()
{
    showPopupBubble();
    if (bubble != nullptr) {
        bubble->setText(getBubbleText());
        bubble->setFadeAlpha(-1.0f);
    }
}

void PopupBubbleHandler::updateBubbleText()
{
    if (bubble != nullptr)
        bubble->setText(getBubbleText());
}

void PopupBubbleHandler::holdBubbleAfterInteraction()
{
    holdBubble(holdAfterInteraction);
}

void PopupBubbleHandler::holdBubbleAfterMouseExit()
{
    holdBubble(holdAfterMouseExit);
}

void PopupBubbleHandler::showBubbleOnHover()
{
    // With a reshowGap of 300, a hover at 1250 after a hide at 1000 is ignored. isMouseOver(true)
    // also counts the owner's children.
    if (juce::Time::getMillisecondCounterHiRes() - lastHideTime <= reshowGap || !getBubbleOwner().isMouseOver(true))
        return;

    showPopupBubble();
    holdBubbleAfterInteraction();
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
    // Stamped only when a bubble existed, so repeated deletes don't extend the reshow gap.
    lastHideTime = juce::Time::getMillisecondCounterHiRes();
}

}  // namespace ZelvoUI
