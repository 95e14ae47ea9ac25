/*
 * Paints the preset button in three layers: a rounded shade inset by the theme's text-editor
 * margins, the text in a bold font, then the drop-down arrow on top. A local helper finds the text
 * area the way a plain text button would.
 */
#include "ui/controls/preset_button.h"

#include <algorithm>

#include "ui/look/drop_down_arrow.h"
#include "ui/look/theme.h"

namespace ZelvoUI {
namespace {

constexpr float cornerSize = 8.0f;

// The text area a text button's own drawing would use, for a button that is not connected
// on either side.
juce::Rectangle<int> textArea(const juce::Button& button, const juce::Font& font)
{
    // Example: a 120×24 button with a 16-pixel font gets yIndent 4, cornerIndent 12, fontIndent 10
    // and side indents min(10, 8) = 8, so the text fills {8, 4, 104, 16}.
    const int width = button.getWidth(), height = button.getHeight();
    const int yIndent = std::min(4, button.proportionOfHeight(0.3f));
    const int cornerIndent = std::min(width, height) / 2;
    const int fontIndent = juce::roundToInt(font.getHeight() * 0.6f);
    const int leftIndent = std::min(fontIndent, 2 + cornerIndent / 2);
    const int rightIndent = std::min(fontIndent, 2 + cornerIndent / 2);
    return {leftIndent, yIndent, width - leftIndent - rightIndent, height - yIndent * 2};
}

}  // namespace

void PresetButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto& theme = Theme::get();
    const auto shade =
        getLocalBounds().toFloat().reduced((float) theme.textEditorInsetX, (float) theme.textEditorInsetY);
    g.setColour(highlighted ? theme.presetButtonHighlightedShadeColour : theme.presetButtonShadeColour);
    // The clamps at zero keep the shade from getting a negative size when the insets are larger
    // than the button.
    g.fillRoundedRectangle(shade.getX(), shade.getY(), std::max(0.0f, shade.getWidth()),
                           std::max(0.0f, shade.getHeight()), cornerSize);

    const juce::Font font(std::min(getHeight() * 0.8f, 16.0f), juce::Font::bold);
    const auto textColour = highlighted || down ? theme.accentColour
                                                : theme.darkAccentColour.withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f);
    if (const auto area = textArea(*this, font); area.getWidth() > 0) {
        g.setFont(font);
        g.setColour(textColour);
        // At most two lines, with a minimum horizontal scale of 1 so the text is never squeezed
        // narrower.
        g.drawFittedText(getButtonText(), area, juce::Justification::centredLeft, 2, 1.0f);
    }

    drawDropDownArrow(g, *this, highlighted);
}

}  // namespace ZelvoUI
