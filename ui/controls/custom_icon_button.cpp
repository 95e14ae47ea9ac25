/*
 * A button drawn as a rounded background with an optional icon, whose colour the Theme picks from
 * the button's enabled, down and highlighted states.
 */
#include "ui/controls/custom_icon_button.h"

#include "ui/look/theme.h"

CustomIconButton::CustomIconButton()
    : juce::Button("icon button")
{ }

void CustomIconButton::setImage(const juce::Image& image, juce::RectanglePlacement placement)
{
    // Nothing changed, so no repaint is needed.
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

    // Without a valid image only the background is drawn.
    if (!icon.isValid())
        return;

    // The state flags go to the Theme, which picks the icon's colour, with dimTextColour handed
    // over alongside them.
    g.setColour(theme.iconColour(
        {.enabled = isEnabled(), .down = shouldDrawButtonAsDown, .highlighted = shouldDrawButtonAsHighlighted},
        theme.dimTextColour));
    g.drawImageWithin(icon, 0, 0, getWidth(), getHeight(), iconPlacement, true);
}
