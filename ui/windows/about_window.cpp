/*
 * Builds the About box once, in the constructor, by stacking from top to bottom: the icon, a
 * centred wrapped label with the name, version and Theme text, the optional logo button and Ok.
 * The content height is then shrunk to end just below Ok. The Ok button, its Return key and the
 * window manager's close all lead to the owner's close callback.
 */
#include "ui/windows/about_window.h"

#include <cmath>

#include "online/download_address.h"
#include "ui/look/theme.h"

namespace ZelvoUI {

namespace {

constexpr int contentWidth = 440;
constexpr int gap = 8;
constexpr int buttonGap = 12;

juce::String aboutLabelText()
{
    auto text = juce::String(JUCE_APPLICATION_NAME_STRING) + " v" + JUCE_APPLICATION_VERSION_STRING + "\n\n";
    if (const auto& aboutText = Theme::get().aboutText; aboutText.isNotEmpty())
        text << "\n" << aboutText << "\n";
    return text;
}

// Height the label needs to show all of its text wrapped at the given width.
int heightForWrappedText(const juce::Label& label, int width)
{
    const auto font = label.getFont();
    juce::AttributedString attributed;
    attributed.append(label.getText(), font);
    attributed.setJustification(label.getJustificationType());

    juce::TextLayout layout;
    layout.createLayout(attributed, static_cast<float>(width));
    // Takes the larger of the layout height and font height times line count, so each wrapped line
    // gets at least a full font height.
    const float textHeight = std::max(layout.getHeight(), font.getHeight() * static_cast<float>(layout.getNumLines()));
    // Rounds up, adds the label's vertical border and one spare pixel. For example, 40.2 px of
    // text with a border of 1 at top and bottom gives 41 + 2 + 1 = 44.
    return static_cast<int>(std::ceil(textHeight)) + label.getBorderSize().getTopAndBottom() + 1;
}

}  // namespace

AboutWindow::AboutWindow(std::function<void()> closeCallback, float scale)
    : PopupWindow("About", std::move(closeCallback)),
      desktopScale(scale)
{
    const auto& theme = Theme::get();
    // This height is provisional; the last line of the constructor sets the final one from Ok's
    // bottom.
    setContentSize(contentWidth, 340);
    setAlwaysOnTop(true);

    setUpDefaultButton(okButton, juce::KeyPress::returnKey);
    okButton.changeWidthToFitText(getLookAndFeel().getAlertWindowButtonHeight());
    addContent(okButton);

    if (theme.appIconImage.isValid()) {
        const int width = theme.appIconImage.getWidth();
        const int height = theme.appIconImage.getHeight();
        iconComponent.setImage(theme.appIconImage);
        // The icon is drawn at two thirds of its size, centred: a 96 x 96 icon becomes 64 x 64,
        // starting 32 px left of the content centre.
        iconComponent.setBounds(getContentWidth() / 2 - width / 3, gap, width * 2 / 3, height * 2 / 3);
        addContent(iconComponent);
    }

    infoLabel.setText(aboutLabelText(), juce::dontSendNotification);
    infoLabel.setJustificationType(juce::Justification::centred);
    infoLabel.setInterceptsMouseClicks(false, false);
    // Without an icon, iconComponent keeps empty bounds with a bottom of 0, so the label starts at
    // gap.
    infoLabel.setBounds(0, iconComponent.getBottom() + gap, contentWidth,
                        heightForWrappedText(infoLabel, contentWidth));
    addContent(infoLabel);

    int bottomOfLogo = infoLabel.getBottom();
    if (theme.logoImage.isValid()) {
        const auto& logo = theme.logoImage;
        // The logo is drawn as a silhouette in the overlay colour of each state.
        logoButton.setImages(false, true, true, logo, 1.0f, juce::Colours::white, logo, 1.0f,
                             theme.buttonHighlightColour, logo, 1.0f, theme.selectionColour, 0.0f);
        // The logo is shown at half its pixel size, centred directly under the label with no gap.
        logoButton.setSize(logo.getWidth() / 2, logo.getHeight() / 2);
        logoButton.setTopLeftPosition((contentWidth - logoButton.getWidth()) / 2, infoLabel.getBottom());
        logoButton.onClick = [] { DownloadAddress::openInBrowser(makerWebPage); };
        addContent(logoButton);
        bottomOfLogo = logoButton.getBottom();
    }

    okButton.setTopLeftPosition((contentWidth - okButton.getWidth()) / 2, bottomOfLogo + buttonGap);
    // The final height adds buttonGap below Ok, matching the space above it.
    setContentSize(contentWidth, okButton.getBottom() + buttonGap);
}

void AboutWindow::userTriedToCloseWindow()
{
    // The window manager's close goes the same way as Ok; with no callback set, the window stays
    // open.
    if (onClose)
        onClose();
}

float AboutWindow::getDesktopScaleFactor() const
{
    // Overrides PopupWindow's fixed 1.0, so this window follows the scale its owner passed in.
    return desktopScale;
}

}  // namespace ZelvoUI
