/*
 * Paints an icon button as a rounded background with an icon tinted by state; setImage repaints
 * only when the image or its placement changes.
 */
#include "ui/custom_icon_button.h"

#include "ui/theme.h"

CustomIconButton::CustomIconButton()
    : juce::Button("icon button")
{ }

void CustomIconButton::setImage(const juce::Image& image, juce::RectanglePlacement placement)
{
    if (image == icon && placement == iconPlacement)
        return;
    icon = image;
    iconPlacement = placement;
    repaint();
}

void CustomIconButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto& theme = ZelvoUI::Theme::get();
    g.setColour(theme.backgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    if (!icon.isValid())
        return;

    // Disabled beats pressed and pressed beats hovered; the icon's own colours are replaced by
    // this tint because drawImageWithin fills its alpha shape.
    juce::Colour colour;
    if (!isEnabled())
        colour = theme.dimTextColour.withAlpha(0.3f);
    else if (shouldDrawButtonAsDown)
        colour = theme.selectionColour;
    else if (shouldDrawButtonAsHighlighted)
        colour = theme.crossHighlightColour;
    else
        colour = theme.dimTextColour;

    g.setColour(colour);
    g.drawImageWithin(icon, 0, 0, getWidth(), getHeight(), iconPlacement, true);
}
