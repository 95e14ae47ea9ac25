/*
 * Draws a half-transparent black strip that holds a warning label and a settings button. Both
 * fonts follow the strip's height.
 */
#include "app/notification_area.h"

namespace {

constexpr int margin = 5;

float buttonFontHeight(int buttonHeight)
{
    // For example, a height of 40 gives 18, and a height of 20 gives 9, which is raised to the
    // minimum of 10.
    return std::max(0.45f * (float) buttonHeight, 10.0f);
}

}  // namespace

juce::Font NotificationArea::ScalingButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font(buttonFontHeight(buttonHeight));
}

NotificationArea::NotificationArea(juce::Button::Listener& settingsButtonListener)
{
    setOpaque(false);

    notification.setColour(juce::Label::textColourId, juce::Colour(0xffff4500));
    notification.setJustificationType(juce::Justification::centred);
    notification.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(notification);

    settingsButton.setLookAndFeel(&buttonLookAndFeel);
    settingsButton.addListener(&settingsButtonListener);
    addAndMakeVisible(settingsButton);
}

NotificationArea::~NotificationArea()
{
    // Clears the custom look-and-feel so the button holds no reference to it during destruction.
    settingsButton.setLookAndFeel(nullptr);
}

void NotificationArea::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha((juce::uint8) 0x88));
}

void NotificationArea::resized()
{
    const int rowHeight = std::max(0, getHeight() - 2 * margin);
    const int available = std::max(0, getWidth() - 2 * margin);
    const auto font = juce::Font(buttonFontHeight(rowHeight));
    // The width is the text width plus one row height of padding, capped at the free width. For
    // example, with a height of 50 the row is 40 and the font 18, and text 70 wide gives a width
    // of 110.
    const int buttonWidth =
        std::min(available, juce::roundToInt(font.getStringWidthFloat(settingsButton.getButtonText()) + rowHeight));

    settingsButton.setBounds(margin + available - buttonWidth, margin, buttonWidth, rowHeight);
    // The label gets whatever the button leaves, which can be 0.
    notification.setBounds(margin, margin, available - buttonWidth, rowHeight);
    notification.setFont(juce::Font(std::max(0.55f * (float) notification.getHeight(), 10.0f)));
}
