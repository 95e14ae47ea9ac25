/*
 * Draws one square icon of a vertical strip twice, first as a black shadow and then in the theme's
 * colour for the button's state; the setters repaint only on a real change.
 */
#include "ui/controls/tool_bar_button.h"

#include "ui/look/theme.h"

namespace ZelvoUI {

ToolBarButton::ToolBarButton()
    : juce::Button("toolbar button")
{ }

void ToolBarButton::setImage(const juce::Image& image)
{
    iconStrip = image;
    repaint();
}

void ToolBarButton::setIconIndex(int index)
{
    if (index == iconIndex)
        return;
    iconIndex = index;
    repaint();
}

void ToolBarButton::setActive(bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;
    active = shouldBeActive;
    repaint();
}

void ToolBarButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (!iconStrip.isValid())
        return;

    const auto& theme = Theme::get();
    const int side = iconStrip.getWidth();
    // Icons are as tall as the strip is wide: with a 24-pixel strip, index 2 reads rows 48 to 72.
    const int sourceY = iconIndex * side;
    const int width = getWidth() - 2;
    const int height = getHeight() - 2;

    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // The final true fills the image's alpha shape with the current colour, so the strip's own
    // colours never show; the shadow sits one pixel down and right of the icon.
    g.drawImage(iconStrip, 2, 2, width, height, 0, sourceY, side, side, true);

    g.setColour(theme.iconColour({.enabled = isEnabled(),
                                  .down = shouldDrawButtonAsDown,
                                  .highlighted = shouldDrawButtonAsHighlighted,
                                  .active = active},
                                 theme.crossColour));
    g.drawImage(iconStrip, 1, 1, width, height, 0, sourceY, side, side, true);
}

}  // namespace ZelvoUI
