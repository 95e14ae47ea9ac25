#include "ui/controls/asset_selector_button.h"

#include "ui/look/drop_down_arrow.h"
#include "ui/look/theme.h"

void AssetSelectorButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto& theme = ZelvoUI::Theme::get();
    const int width = getWidth(), height = getHeight();
    g.setColour(theme.backgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);

    // Text laid out as the look and feel lays out a text button's, but from the left.
    const juce::Font font(std::min(0.8f * (float) height, 16.0f), juce::Font::bold);
    const auto textColour =
        highlighted || down ? theme.textColour : theme.dimTextColour.withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f);
    const int yIndent = std::min(4, proportionOfHeight(0.3f));
    const int cornerSize = std::min(width, height) / 2;
    const int fontShare = juce::roundToInt(font.getHeight() * 0.6f);
    const int leftIndent = std::min(fontShare, 2 + cornerSize / (isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = std::min(fontShare, 2 + cornerSize / (isConnectedOnRight() ? 4 : 2));
    // The text leaves the drop-down arrow its square at the right end.
    const int arrowSide = std::min(width, height);
    const int textWidth = width - leftIndent - rightIndent - arrowSide;
    if (textWidth > 0) {
        g.setFont(font);
        g.setColour(textColour);
        g.drawFittedText(getButtonText(), leftIndent, yIndent, textWidth, height - 2 * yIndent,
                         juce::Justification::centredLeft, 2);
    }

    ZelvoUI::drawDropDownArrow(g, *this, highlighted);
}
