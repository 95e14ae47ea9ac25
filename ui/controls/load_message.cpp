/*
 * A warning line whose text decides whether it is visible: setMessage stores the text, copies it
 * to the tooltip, shows the line only for non-empty text, and repaints.
 */
#include "ui/controls/load_message.h"

#include "ui/look/theme.h"

namespace {

constexpr float cornerSize = 4.0f;
constexpr int textInset = 8;
// The selectors' own text height at this line's height.
constexpr float textHeightShare = 0.8f;

}  // namespace

LoadMessage::LoadMessage()
{
    // Starts hidden, which matches the empty message.
    setVisible(false);
}

void LoadMessage::setMessage(const juce::String& text)
{
    message = text;
    setTooltip(text);
    setVisible(text.isNotEmpty());
    repaint();
}

void LoadMessage::paint(juce::Graphics& g)
{
    const auto& theme = ZelvoUI::Theme::get();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(theme.alertBackgroundColour);
    g.fillRoundedRectangle(bounds, cornerSize);
    g.setColour(theme.warningIconColour);
    g.drawRoundedRectangle(bounds.reduced(0.5f), cornerSize, 1.0f);
    g.setFont(juce::Font(textHeightShare * (float) getHeight(), juce::Font::bold));
    // One line at most, with a minimum horizontal scale of 1.0, so a text that is too long is
    // shortened rather than squeezed; the tooltip still holds all of it.
    g.drawFittedText(message, getLocalBounds().reduced(textInset, 0), juce::Justification::centredLeft, 1, 1.0f);
}
