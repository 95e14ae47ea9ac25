/*
 * Paints the base ImageComponent's image, at its placement, over a rounded background.
 */
#include "ui/controls/custom_static_icon.h"

#include "ui/look/theme.h"

void CustomStaticIcon::paint(juce::Graphics& g)
{
    const auto& theme = ZelvoUI::Theme::get();
    g.setColour(theme.backgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    g.setColour(theme.dimTextColour);
    g.drawImageWithin(getImage(), 0, 0, getWidth(), getHeight(), getImagePlacement(), true);
}
