/*
 * Fills a downward triangle in the square at the button's right end, drawn in the theme's text
 * colour when highlighted and in its cross colour otherwise.
 */
#include "ui/look/drop_down_arrow.h"

#include <algorithm>

#include "ui/look/theme.h"

namespace ZelvoUI {

void drawDropDownArrow(juce::Graphics& g, const juce::Button& button, bool highlighted)
{
    const auto& theme = Theme::get();
    const int width = button.getWidth(), height = button.getHeight();
    // The arrow takes a square at the right end.
    const int side = std::min(width, height);
    const float size = 0.5f * (float) height;
    // For a 100 by 20 button, side is 20 and size is 10. The apex x is 100 - 20 + 8 + 2 = 90, and
    // the top is 10 - 2.5 = 7.5.
    const float centreX = (float) (width - side + std::max(0, side - 4) / 2 + 2);
    const float top = (float) (std::max(0, height - 4) / 2 + 2) - 0.25f * size;
    juce::Path arrow;
    arrow.addTriangle(centreX - 0.5f * size, top, centreX, top + 0.6f * size, centreX + 0.5f * size, top);
    g.setColour(highlighted ? theme.textColour : theme.crossColour);
    g.fillPath(arrow);
}

}  // namespace ZelvoUI
