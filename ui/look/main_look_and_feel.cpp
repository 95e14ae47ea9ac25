/*
 * Gives the UI its look by overriding LookAndFeel_V4 drawing hooks. It covers rounded buttons and
 * text editor frames, a pill switch for toggle buttons, pill-track linear sliders, popup menus,
 * alert boxes, bubbles, scrollbars, the corner resizer and tooltips. Most colours are read from
 * the shared Theme at draw time. The constructor copies a set of Theme colours into colour ids
 * once, and switches, sliders and the resizer use fixed white and black. Helpers in the unnamed
 * namespace keep the slider track thickness, the menu font fit and the text editor frame the same
 * wherever they are used. getSliderLayout, drawLinearSlider and getSliderThumbRadius share one
 * track geometry.
 */
#include "ui/look/main_look_and_feel.h"

#include "ui/look/theme.h"

namespace ZelvoUI {

namespace {

// Linear sliders are drawn as a pill track along the slider; this is the track's thickness across it.
float linearSliderCrossSize(int width, int height, bool horizontal)
{
    // One pixel less than the slider's size across it: a 21-pixel-high horizontal slider gets a
    // 20-pixel track.
    return static_cast<float>(horizontal ? height - 1 : width - 1);
}

// The popup menu font, shrunk so that it fits a row of the given height.
juce::Font menuFontFittingHeight(juce::LookAndFeel& lookAndFeel, float maximumHeight)
{
    // Only ever shrinks: a font already within the limit is returned unchanged.
    auto font = lookAndFeel.getPopupMenuFont();
    if (font.getHeight() > maximumHeight)
        font.setHeight(maximumHeight);
    return font;
}

// Both the text editor background and its outline use this inset rectangle, so the fill and the
// outline line up.
juce::Rectangle<float> textEditorFrame(int width, int height)
{
    const auto& theme = Theme::get();
    return juce::Rectangle<int>(width, height).reduced(theme.textEditorInsetX, theme.textEditorInsetY).toFloat();
}

// Corner radius shared by the text editor's fill and outline.
constexpr float textEditorCornerSize = 8.0f;

}  // namespace

// Copies Theme colours into the colour ids once. Later Theme changes do not reach these ids in a
// look that already exists.
MainLookAndFeel::MainLookAndFeel()
{
    const auto& theme = Theme::get();
    setColour(juce::TextButton::buttonColourId, theme.buttonColour);
    setColour(juce::TextButton::buttonOnColourId, theme.buttonColour);
    setColour(juce::ComboBox::outlineColourId, theme.outlineColour);
    setColour(juce::TextEditor::textColourId, theme.textEditorTextColour);
    setColour(juce::TextEditor::highlightColourId, theme.textEditorHighlightColour);
    setColour(juce::TextEditor::highlightedTextColourId, theme.textEditorHighlightedTextColour);
    setColour(juce::Label::textColourId, theme.textColour);
    setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::ListBox::outlineColourId, theme.outlineColour);
    setColour(juce::ListBox::textColourId, theme.textColour);
}

void MainLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                    bool /*isMouseDown*/)
{
    // A thumb smaller than one pixel draws nothing.
    if (thumbSize < 1)
        return;

    const auto& theme = Theme::get();
    const auto colour = isMouseOver ? theme.scrollbarThumbOverColour : theme.scrollbarThumbColour;
    g.setColour(colour.withAlpha(scrollbar.isEnabled() ? 1.0f : 0.3f));

    // The thumb is inset 2 pixels across the bar and 1 pixel along it. jmax keeps the sizes from
    // going negative on a very thin bar.
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<int>(x + 2, thumbStartPosition + 1, juce::jmax(0, width - 4),
                                                  juce::jmax(0, thumbSize - 2))
                           : juce::Rectangle<int>(thumbStartPosition + 1, y + 2, juce::jmax(0, thumbSize - 2),
                                                  juce::jmax(0, height - 4));
    // The corner radius is 0.3 of the bar's thickness: a 10-pixel bar gives 3.
    g.fillRoundedRectangle(thumb.toFloat(), 0.3f * static_cast<float>(juce::jmin(width, height)));
}

int MainLookAndFeel::getDefaultScrollbarWidth()
{
    return 10;
}

// The framework's colour argument and pressed flag are ignored. The colour comes from Theme, and
// only hovering changes it.
void MainLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool shouldDrawButtonAsHighlighted, bool)
{
    const auto& theme = Theme::get();
    const auto bounds = button.getLocalBounds().toFloat();
    constexpr float cornerSize = 8.0f;

    g.setColour(shouldDrawButtonAsHighlighted ? theme.buttonHighlightColour : theme.buttonColour);
    g.fillRoundedRectangle(bounds, cornerSize);
    g.setColour(theme.outlineColour);
    g.drawRoundedRectangle(bounds, cornerSize, 1.0f);
}

juce::Font MainLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // Font height is 0.8 of the button height, capped at 16: a 24-pixel button gets 16 and a
    // 15-pixel one gets 12.
    return juce::Font(juce::jmin(0.8f * static_cast<float>(buttonHeight), 16.0f));
}

void MainLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& theme = Theme::get();
    const auto font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    g.setColour((button.getToggleState() ? theme.selectionColour : theme.buttonTextColour)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    // The vertical inset is at most 4: a 24-pixel button gives jmin(4, 7) = 4.
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
    // Each side indent is the smaller of 0.6 of the font height and 2 plus a share of the corner
    // size. For a 100 by 24 button with a 16-pixel font, cornerSize is 12 and fontShare is 10. A
    // free side then gets jmin(10, 8) = 8 and a joined side jmin(10, 5) = 5.
    const int fontShare = juce::roundToInt(font.getHeight() * 0.6f);
    // A side joined to a neighbour has a smaller corner, so the text may come closer to it.
    const int leftIndent = juce::jmin(fontShare, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontShare, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // Text is skipped when the indents leave no width; otherwise it may wrap onto two lines.
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                         juce::Justification::centred, 2);
}

// The pill is (height - 1) * 5 / 3 wide. A 24-pixel button gives b = 23, a 38-pixel pill and a
// 2.3-pixel stroke.
void MainLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // A pill-shaped switch whose knob sits right when on, then the caption.
    const int height = button.getHeight();
    const float b = static_cast<float>(height - 1);
    const float stroke = 0.1f * b;
    const int pillWidth = (height - 1) * 5 / 3;

    g.setColour(juce::Colours::white);
    // The outline is inset by 0.6 of the stroke, so the stroke stays inside the pill's area.
    g.drawRoundedRectangle(0.6f * stroke, 0.6f * stroke,
                           juce::jmax(0.0f, static_cast<float>(pillWidth) - 1.2f * stroke),
                           juce::jmax(0.0f, b - 1.2f * stroke), 0.5f * b - 0.5f * stroke, stroke);

    const float knobDiameter = 0.6f * b;
    // The knob's centre sits half the height in from one end. In the 24-pixel case it is at x 11.5
    // when off and at 38 - 11.5 = 26.5 when on.
    const float knobCentreX = button.getToggleState() ? static_cast<float>(pillWidth) - 0.5f * b : 0.5f * b;
    g.fillEllipse(juce::Rectangle<float>(knobDiameter, knobDiameter).withCentre({knobCentreX, 0.5f * b}));

    // The caption starts 10 pixels after the pill, at 48 in that case, and its font is jmin(17.25,
    // 15) = 15.
    const int textLeft = pillWidth + 10;
    g.setColour(
        button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(juce::jmin(0.75f * b, 15.0f));
    g.drawFittedText(button.getButtonText(), textLeft, 0, juce::jmax(0, button.getWidth() - textLeft - 2), height,
                     juce::Justification::centredLeft, 10);
}

void MainLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour(Theme::get().textEditorBackgroundColour);
    g.fillRoundedRectangle(textEditorFrame(width, height), textEditorCornerSize);
}

void MainLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets no outline at all.
    if (!editor.isEnabled())
        return;

    const auto& theme = Theme::get();
    // A read-only editor keeps the plain outline even while it holds focus.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(focused ? theme.textEditorFocusedOutlineColour : theme.textEditorOutlineColour);
    g.drawRoundedRectangle(textEditorFrame(width, height), textEditorCornerSize, 1.0f);
}

void MainLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    const auto& theme = Theme::get();
    const juce::Rectangle<float> bodyArea(body.getX() + 0.5f, body.getY() + 0.5f,
                                          juce::jmax(0.0f, body.getWidth() - 1.0f),
                                          juce::jmax(0.0f, body.getHeight() - 1.0f));
    const juce::Rectangle<float> tipArea(tip.x, tip.y, 1.0f, 1.0f);
    // maximumArea covers both the body and the tip, so addBubble has room for the arrow. An empty
    // body leaves only the 1-pixel tip area.
    const auto maximumArea = body.isEmpty() ? tipArea : body.getUnion(tipArea);

    juce::Path path;
    // The corner radius is 5. The arrow base is a fifth of the body's smaller side, capped at 15,
    // so a 200 by 40 body gives a base of 8.
    path.addBubble(bodyArea, maximumArea, tip, 5.0f,
                   juce::jmin(0.2f * body.getWidth(), 0.2f * body.getHeight(), 15.0f));

    g.setColour(theme.menuBackgroundColour.withAlpha(0.7f));
    g.fillPath(path);
    g.setColour(theme.outlineColour);
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void MainLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    const auto& theme = Theme::get();
    g.setColour(theme.alertBackgroundColour);
    g.fillRect(alert.getLocalBounds());

    // The icon is placed 15 pixels down and right of the text area's corner, and the text starts
    // 15 pixels down.
    constexpr int verticalOffset = 30 / 2;
    constexpr float iconSize = 50.0f;
    const float iconX = static_cast<float>(textArea.getX() + verticalOffset);
    const float iconY = static_cast<float>(textArea.getY() + verticalOffset);
    const juce::Rectangle<float> iconArea(iconX, iconY, iconSize, iconSize);

    int iconOffset = 0;
    const auto type = alert.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon) {
        juce::Path icon;
        juce::GlyphArrangement glyph;

        if (type == juce::MessageBoxIconType::WarningIcon) {
            // The warning triangle fills the 50-pixel icon square. Its apex is at the top middle,
            // and its base corners are at iconX + 50 and iconX on the bottom edge.
            icon.addTriangle(iconX + 25.0f, iconY, static_cast<float>(textArea.getX() + 65), iconY + iconSize, iconX,
                             iconY + iconSize);
            icon = icon.createPathWithRoundedCorners(8.0f);
            glyph.addFittedText(juce::Font(42.5f, juce::Font::bold), "!", iconX, iconY, iconSize, iconSize,
                                juce::Justification::centredBottom, 1);
            g.setColour(theme.warningIconColour);
        } else {
            icon.addEllipse(iconArea);
            const auto character = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
            glyph.addFittedText(juce::Font(iconSize, juce::Font::bold), character, iconX, iconY, iconSize, iconSize,
                                juce::Justification::centred, 1);
            g.setColour(theme.infoIconColour);
        }

        // Filled even-odd, the glyph is cut out of the shape.
        glyph.createPath(icon);
        icon.setUsingNonZeroWinding(false);
        g.fillPath(icon);
        // With an icon, the text starts 80 pixels further right; without one, iconOffset stays 0.
        iconOffset = 80;
    }

    g.setColour(theme.textColour);
    textLayout.draw(g, textArea.withTrimmedLeft(iconOffset).withTrimmedTop(verticalOffset).toFloat());
}

int MainLookAndFeel::getAlertWindowButtonHeight()
{
    return 30;
}

void MainLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    const auto& theme = Theme::get();
    g.fillAll(theme.menuBackgroundColour);
    g.setColour(theme.outlineColour);
    g.drawRect(0, 0, width, height, 1);
}

void MainLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour*)
{
    const auto& theme = Theme::get();

    if (isSeparator) {
        // The separator is a 1-pixel line at the row's middle, 5 pixels in from each side. An
        // 11-pixel row at y 0 puts it at y 5.
        const int lineY = area.getY() + juce::roundToInt(0.5f * static_cast<float>(area.getHeight()) - 0.5f);
        const int lineHeight = juce::jmin(1, area.getBottom() - lineY);
        g.setColour(theme.dimTextColour.withAlpha(0.5f));
        g.fillRect(area.getX() + 5, lineY, juce::jmax(0, area.getWidth() - 10), lineHeight);
        return;
    }

    juce::Colour textColour;
    juce::Colour arrowColour;

    // An inactive row never shows the highlight, so the user cannot mistake it for a choice.
    if (isHighlighted && isActive) {
        // The highlight is inset 3 pixels on each side and drawn zero-wide when the row is 6
        // pixels or narrower.
        const int fillWidth = area.getWidth() - 2 <= 4 ? 0 : area.getWidth() - 6;
        const juce::Rectangle<float> fill(static_cast<float>(area.getX() + 3), static_cast<float>(area.getY() + 1),
                                          static_cast<float>(fillWidth), static_cast<float>(area.getHeight() - 2));
        g.setColour(theme.highlightFillColour);
        g.fillRoundedRectangle(fill, 4.0f);
        g.setColour(theme.outlineColour);
        g.drawRoundedRectangle(fill, 4.0f, 1.0f);
        textColour = theme.textColour;
        arrowColour = theme.textColour;
    } else {
        textColour = theme.dimTextColour.withMultipliedAlpha(isActive ? 1.0f : 0.5f);
        arrowColour = theme.crossColour;
    }

    // A row holds text up to (height - 2) / 1.3 tall: a 24-pixel row allows about 16.9.
    const float maximumFontHeight = static_cast<float>(area.getHeight() - 2) / 1.3f;
    const auto font = menuFontFittingHeight(*this, maximumFontHeight);

    // The side indent is a twentieth of the width, capped at 5.
    const int sideIndent = juce::jmin(area.getWidth() / 20, 5);
    juce::Rectangle<int> row(area.getX() + sideIndent + 1, area.getY() + 1,
                             juce::jmax(0, area.getWidth() - 2 - 2 * sideIndent), area.getHeight() - 2);

    // A slot as wide as that text height limit is always taken from the left, so labels line up
    // whether or not a row has an icon or tick.
    const auto iconArea = row.removeFromLeft(juce::jmin(row.getWidth(), juce::roundToInt(maximumFontHeight))).toFloat();

    if (icon != nullptr) {
        icon->drawWithin(g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
        // After an icon, a further gap of half the slot's width is removed.
        row.removeFromLeft(juce::roundToInt(iconArea.getWidth() * 0.5f));
    } else if (isTicked) {
        // A ticked row without an icon shows a dot half the slot's smaller side across.
        const float side = juce::jmin(iconArea.getWidth(), iconArea.getHeight());
        const auto square = juce::Rectangle<float>(side, side).withCentre(iconArea.getCentre());
        g.setColour(theme.selectionColour);
        g.fillEllipse(square.reduced(side / 4.0f));
    }

    if (hasSubMenu) {
        const float arrowHeight = 0.6f * font.getHeight();
        // The arrow's width is cut from the row's right end before the label is drawn, so a long
        // label cannot run under it.
        const float arrowX = static_cast<float>(row.removeFromRight(static_cast<int>(arrowHeight)).getX());
        const float centreY = static_cast<float>(row.getCentreY());

        juce::Path arrow;
        arrow.addTriangle(arrowX, centreY - 0.5f * arrowHeight, arrowX + 0.6f * arrowHeight, centreY, arrowX,
                          centreY + 0.5f * arrowHeight);
        g.setColour(arrowColour);
        g.fillPath(arrow);
    }

    // Three more pixels come off the right, then the label is fitted on one line.
    row.removeFromRight(3);
    g.setFont(font);
    g.setColour(textColour);
    g.drawFittedText(text, row, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty()) {
        auto shortcutFont = font;
        shortcutFont.setHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.setColour(arrowColour);
        // The shortcut shares the label's row, right-aligned in a smaller font, and ends with an
        // ellipsis if it does not fit.
        g.drawText(shortcutKeyText, row, juce::Justification::centredRight, true);
    }
}

void MainLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 const juce::String& sectionName)
{
    g.setFont(getPopupMenuFont());
    g.setColour(Theme::get().dimTextColour);
    // The header text sits 12 pixels in and is aligned to the bottom of the upper 80 percent of
    // the row.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     static_cast<int>(0.8f * static_cast<float>(area.getHeight())), juce::Justification::bottomLeft, 1);
}

void MainLookAndFeel::drawPopupMenuUpDownArrow(juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto& theme = Theme::get();
    // The gradient runs from opaque menu background at the menu's edge to transparent inward. That
    // edge is y 0 for the up arrow and the bottom for the down arrow.
    const auto background = theme.menuBackgroundColour;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    // The menu's items fade out under the arrow towards the menu's edge.
    g.setGradientFill(juce::ColourGradient(background, 0.0f, isScrollUpArrow ? 0.0f : h, background.withAlpha(0.0f),
                                           0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect(0, 0, width, height);

    // The up arrow has its base at 60 percent of the height and its apex at 30 percent; the down
    // arrow swaps them. Either arrow is 0.6 of the height wide.
    const float baseY = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const float apexY = h * (isScrollUpArrow ? 0.3f : 0.6f);
    juce::Path arrow;
    arrow.addTriangle(0.5f * w - 0.3f * h, baseY, 0.5f * w + 0.3f * h, baseY, 0.5f * w, apexY);
    g.setColour(theme.textColour);
    g.fillPath(arrow);
}

void MainLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator) {
        idealWidth = 50;
        // A separator's height is a tenth of the standard row height, or 10 when none is given;
        // its width is fixed at 50.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0)
        font = menuFontFittingHeight(*this, static_cast<float>(standardMenuItemHeight) / 1.3f);

    // With a standard height, the row uses that height and the font shrinks to fit it. Without
    // one, the row is 1.3 font heights tall. Width adds two row heights to the text width: text
    // 80.2 wide in a 24-pixel row gives 81 + 48 = 129.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt(font.getHeight() * 1.3f);
    idealWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + idealHeight * 2;
}

void MainLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& comboBox)
{
    const auto& theme = Theme::get();
    g.setColour(theme.comboBoxBackgroundColour);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 4.0f);

    // The arrow is placed with the same arithmetic as drawDropDownArrow, using the box's own size.
    // For a 120 by 20 box, s is 10, centreX is 120 + 8 - 20 + 2 = 110, and the apex row is 7.5.
    const float s = 0.5f * static_cast<float>(height);
    const int m = juce::jmin(width, height);
    const float apexRow = static_cast<float>(juce::jmax(0, height - 4) / 2 + 2) - 0.25f * s;
    const float centreX = static_cast<float>(width + juce::jmax(0, m - 4) / 2 - m + 2);

    juce::Path arrow;
    arrow.addTriangle(centreX - 0.5f * s, apexRow, centreX, apexRow + 0.6f * s, centreX + 0.5f * s, apexRow);
    // A disabled box draws its arrow in the dark accent colour.
    g.setColour(comboBox.isEnabled() ? theme.buttonTextColour : theme.darkAccentColour);
    g.fillPath(arrow);
}

void MainLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    // Bar and two- or three-value sliders keep the framework's drawing; only single-value linear
    // sliders get the pill track.
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue()) {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const bool horizontal = slider.isHorizontal();
    const float crossSize = linearSliderCrossSize(width, height, horizontal);
    const float stroke = 0.1f * crossSize;
    // The track's rounded ends reach past the slider area so the thumb is centred on them at the extremes.
    const int overhang = (horizontal ? height - 1 : width - 1) / 2;

    // For a 21-pixel-high horizontal slider the overhang is 10. The track starts 10 left of x and
    // runs width + 20, so each 10-pixel end cap centres on one end of the slider.
    const auto track = horizontal ? juce::Rectangle<float>(static_cast<float>(x - overhang), static_cast<float>(y),
                                                           static_cast<float>(width + 2 * overhang), crossSize)
                                  : juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y - overhang),
                                                           crossSize, static_cast<float>(height + 2 * overhang));

    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(track.reduced(0.5f * stroke), 0.5f * crossSize - 0.5f * stroke, stroke);

    const float thumbDiameter = 0.6f * crossSize;
    // The thumb is 0.6 of the track thickness across and follows sliderPos along the track's
    // centre line.
    const auto thumbCentre = horizontal ? juce::Point<float>(sliderPos, track.getCentreY())
                                        : juce::Point<float>(track.getCentreX(), sliderPos);
    g.fillEllipse(juce::Rectangle<float>(thumbDiameter, thumbDiameter).withCentre(thumbCentre));
}

int MainLookAndFeel::getSliderThumbRadius(juce::Slider& slider)
{
    const bool horizontal = slider.isHorizontal();
    const float crossSize = linearSliderCrossSize(slider.getWidth(), slider.getHeight(), horizontal);
    // Half the track thickness, capped at 12: a 21-pixel slider gives 10.
    return juce::jmin(12, static_cast<int>(0.5f * crossSize));
}

juce::Font MainLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return juce::Font(18.0f);
}

juce::Slider::SliderLayout MainLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
        return LookAndFeel_V4::getSliderLayout(slider);

    const auto position = slider.getTextBoxPosition();
    const bool besideText = position == juce::Slider::TextBoxLeft || position == juce::Slider::TextBoxRight;
    const auto bounds = slider.getLocalBounds();
    // A text box beside the slider leaves at least 30 pixels of width; one above or below leaves
    // at least 15 pixels of height.
    const int textWidth =
        juce::jmax(0, juce::jmin(slider.getTextBoxWidth(), bounds.getWidth() - (besideText ? 30 : 0)));
    const int textHeight =
        juce::jmax(0, juce::jmin(slider.getTextBoxHeight(), bounds.getHeight() - (besideText ? 0 : 15)));

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = bounds;

    // The slider keeps whatever the text box does not take, losing the text box's size on the side
    // its position names.
    if (position != juce::Slider::NoTextBox) {
        layout.textBoxBounds.setSize(textWidth, textHeight);

        switch (position) {
        case juce::Slider::TextBoxLeft:
            layout.textBoxBounds.setPosition(0, (bounds.getHeight() - textHeight) / 2);
            layout.sliderBounds.removeFromLeft(textWidth);
            break;
        case juce::Slider::TextBoxRight:
            layout.textBoxBounds.setPosition(bounds.getWidth() - textWidth, (bounds.getHeight() - textHeight) / 2);
            layout.sliderBounds.removeFromRight(textWidth);
            break;
        case juce::Slider::TextBoxAbove:
            layout.textBoxBounds.setPosition((bounds.getWidth() - textWidth) / 2, 0);
            layout.sliderBounds.removeFromTop(textHeight);
            break;
        case juce::Slider::TextBoxBelow:
            layout.textBoxBounds.setPosition((bounds.getWidth() - textWidth) / 2, bounds.getHeight() - textHeight);
            layout.sliderBounds.removeFromBottom(textHeight);
            break;
        case juce::Slider::NoTextBox:
            break;
        }
    }

    // Leave room for the track's rounded ends.
    if (slider.isHorizontal())
        layout.sliderBounds.reduce(layout.sliderBounds.getHeight() / 2, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce(0, layout.sliderBounds.getWidth() / 2);

    // The returned slider bounds have lost half their thickness at each end: a horizontal area 200
    // by 20 comes back 180 wide.
    return layout;
}

void MainLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    const float width = static_cast<float>(w);
    const float height = static_cast<float>(h);
    // Hovering thickens the grooves from 5 to 8 percent of the smaller side and raises their
    // strength from 0.5 to 0.8.
    const float thickness = static_cast<float>(juce::jmin(w, h)) * (isMouseOver ? 0.08f : 0.05f);
    const float strength = isMouseOver ? 0.8f : 0.5f;

    // Diagonal grooves: a light edge with a dark one beside it, stronger towards the corner.
    for (int step = 0; step < 7; ++step) {
        // Seven grooves sit at 0, 0.15 and so on up to 0.9 of the size. Alpha grows with i, so the
        // long diagonal at 0 is invisible and the grooves near the corner are strongest.
        const float i = 0.15f * static_cast<float>(step);
        g.setColour(juce::Colours::white.withAlpha(strength * i));
        g.drawLine(width * i, height + 1.0f, width + 1.0f, height * i, thickness);
        g.setColour(juce::Colours::black.withAlpha(strength * i));
        g.drawLine(width * i + thickness, height + 1.0f, width + 1.0f, height * i + thickness, thickness);
    }
}

// Left empty, so resizable frames draw no border.
void MainLookAndFeel::drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&) { }

void MainLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& theme = Theme::get();
    g.fillAll(theme.tooltipBackgroundColour);
    g.setColour(theme.tooltipOutlineColour);
    g.drawRect(0, 0, width, height, 1);

    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.append(text, juce::Font(13.0f), theme.tooltipTextColour);

    juce::TextLayout layout;
    // Lines are balanced to a width of 400 and drawn centred over the whole tooltip.
    layout.createLayoutWithBalancedLineLengths(attributed, 400.0f);
    layout.draw(g, juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height)));
}

}  // namespace ZelvoUI
