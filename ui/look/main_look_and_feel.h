/*
 * Overrides the framework's V4 drawing and sizing hooks, so every component that uses this object,
 * directly or through a parent, is painted by these methods instead of the stock ones. The
 * framework calls each hook itself while painting or laying out, and the owner never calls them in
 * any set order. Hooks that return sizes, such as scrollbar width, alert button height, slider
 * thumb radius, popup item size and slider layout, feed the framework's layout. Changing them
 * moves controls, not only their look.
 */
#pragma once
// The product's look and feel: the dark scheme with the product's own buttons, toggle switches,
// linear sliders, popup menus, combo boxes, text editors, bubbles, tooltips, alert boxes,
// scrollbars and corner resizer. Colours and metrics come from Theme at draw time, so branding
// set after construction shows at once.
// Message thread only. Drawing allocates only what the framework's paths and glyphs need.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class MainLookAndFeel : public juce::LookAndFeel_V4 {
public:
    MainLookAndFeel();

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    // Thickness the framework gives a scrollbar when the component that owns it asks for the
    // default.
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // The framework passes the button's height, so the font can be chosen to fit it.
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;

    // The expandable menu window reaches this through the framework's WithOptions forwarder and
    // paints its rows on top of it.
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    // The expandable menu window calls this only for separator rows, through the WithOptions
    // forwarder; it paints its other rows itself.
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    // The expandable menu window draws this at its top scroll zone and, with the origin moved
    // down, at its bottom one, with height equal to its scroll zone.
    void drawPopupMenuUpDownArrow(juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    // Writes its result through the two reference parameters. The expandable menu window passes -1
    // as the standard height for section headers and isSeparator true for separators, then adds
    // its own indent and arrow allowance to the width.
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    // Decides where the track and the text box sit inside the slider's bounds.
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;

    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame(juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
};

}  // namespace ZelvoUI
