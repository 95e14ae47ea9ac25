/*
 * A bubble that sizes itself to its text, places itself beside its owner, and fades out on its own
 * timer. setText measures the text through getContentSize and moves the bubble. Each timer tick
 * first counts the hold time down, then lowers alpha by one period's share of the fade until alpha
 * reaches zero and onFinished runs. A negative alpha means fully shown and not fading, so a bubble
 * whose hold time is never set stays until its owner removes it.
 */
#include "ui/controls/popup_bubble_component.h"

#include <cmath>

#include "ui/look/theme.h"

namespace ZelvoUI {

PopupBubbleComponent::PopupBubbleComponent(juce::Component& ownerToPointAt, bool followOwnerScale,
                                           std::function<void()> onFinishedCallback)
    : owner(ownerToPointAt),
      font(18.0f),
      onFinished(std::move(onFinishedCallback))
{
    // When this is set, both the font here and the distance in setText grow by the owner's
    // approximate scale factor; otherwise both keep a factor of 1.
    if (followOwnerScale)
        scaleFactor = juce::Component::getApproximateScaleFactorForComponent(&owner);
    font.setHeight(font.getHeight() * scaleFactor);

    setAlwaysOnTop(true);
    setLookAndFeel(&owner.getLookAndFeel());
    // The timer runs for the bubble's whole life; its ticks do nothing while there is no hold time
    // and alpha is negative.
    startTimer(timerPeriodMs);
}

void PopupBubbleComponent::setText(const juce::String& newText)
{
    text = newText;

    // The owner's area in this bubble's coordinate space: the screen for a desktop bubble.
    auto ownerArea = getParentComponent() != nullptr
                         ? getParentComponent()->getLocalArea(&owner, owner.getLocalBounds())
                         : owner.getScreenBounds();
    // A transformed bubble is placed in its untransformed coordinates, so the owner's area is
    // brought back through the inverse transform.
    if (!getTransform().isIdentity())
        ownerArea = ownerArea.transformedBy(getTransform().inverted());

    // These starting sizes are overwritten by getContentSize.
    int width = 150;
    int height = 30;
    getContentSize(width, height);

    const int offset = juce::roundToInt(static_cast<float>(distance) * scaleFactor);
    // The bubble is centred on the owner first, and each placement then moves only one axis;
    // centred, or any other value, leaves it over the owner's middle.
    auto bounds = juce::Rectangle<int>(width, height).withCentre(ownerArea.getCentre());
    switch (placement) {
    case above:
        // For example, an owner whose top is at 100, with an offset of 6 and a height of 27, puts
        // the bubble's top at 67.
        bounds.setY(ownerArea.getY() - offset - height);
        break;
    case below:
        bounds.setY(ownerArea.getBottom() + offset);
        break;
    case left:
        bounds.setX(ownerArea.getX() - offset - width);
        break;
    case right:
        bounds.setX(ownerArea.getRight() + offset);
        break;
    default:
        break;
    }
    setBounds(bounds);
    repaint();
}

void PopupBubbleComponent::setPlacement(int newPlacement, int newDistance)
{
    placement = newPlacement;
    distance = newDistance;
}

void PopupBubbleComponent::setFadeAlpha(float newAlpha)
{
    alpha = newAlpha;
    repaint();
}

void PopupBubbleComponent::getContentSize(int& width, int& height)
{
    // Adds 18 pixels of padding to the text's width; the height is one and a half lines, for
    // example 27 for an 18-pixel font.
    width = static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 18;
    height = static_cast<int>(font.getHeight() * 1.5f);
}

void PopupBubbleComponent::paint(juce::Graphics& g)
{
    const auto& theme = Theme::get();
    // A negative alpha draws at full opacity.
    const float opacity = alpha >= 0.0f ? alpha : 1.0f;
    const auto bounds = getLocalBounds().toFloat();

    // The fill stays partly see-through, at 0.8 of the opacity, while the outline and the text use
    // the full opacity.
    g.setColour(theme.bubbleBackgroundColour.withAlpha(0.8f * opacity));
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(theme.bubbleOutlineColour.withAlpha(opacity));
    g.drawRoundedRectangle(bounds, 4.0f, 1.0f);
    paintContent(g, getWidth(), getHeight());
}

void PopupBubbleComponent::paintContent(juce::Graphics& g, int width, int height)
{
    const float opacity = alpha >= 0.0f ? alpha : 1.0f;
    g.setFont(font);
    g.setColour(Theme::get().bubbleTextColour.withAlpha(opacity));
    g.drawText(text, 0, 0, width, height, juce::Justification::centred, true);
}

void PopupBubbleComponent::timerCallback()
{
    if (holdTime > 0) {
        holdTime -= timerPeriodMs;
        // The fade starts from full opacity once the hold runs out; the tick that ends the hold
        // does not fade.
        if (holdTime <= 0)
            alpha = 1.0f;
        return;
    }

    if (alpha < 0.0f)
        return;

    // For example, with the default 250 ms fade each 30 ms tick takes away 0.12, so alpha first
    // reaches zero on the ninth tick.
    alpha -= static_cast<float>(timerPeriodMs) / static_cast<float>(fadeDuration);
    if (alpha > 0.0f)
        repaint();
    else if (onFinished)
        onFinished();  // deletes this bubble: nothing may follow
}

}  // namespace ZelvoUI
