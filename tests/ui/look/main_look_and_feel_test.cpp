// Main look and feel: toggle switch geometry, combo arrow colours, empty scrollbar thumbs and
// inactive menu rows, rendered headless.
#include <gtest/gtest.h>

#include "tests/ui/rendering.h"
#include "ui/look/main_look_and_feel.h"
#include "ui/look/theme.h"

namespace {

using vantrel::test::boundsOfPixels;
using vantrel::test::isBright;
using vantrel::test::renderComponent;
using vantrel::test::renderDrawing;
using vantrel::test::sameImages;
using vantrel::test::writeTestImage;

// Fixture: the GUI initialiser keeps the framework running for the components drawn here.
// savedTheme copies the shared Theme before the constructor body changes its accent colours. The
// destructor writes the copy back, so these accents never reach later tests.
struct MainLookAndFeelTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;
    ZelvoUI::Theme savedTheme = ZelvoUI::Theme::get();

    MainLookAndFeelTest()
    {
        // The product's branding, as its editor sets it.
        ZelvoUI::Theme::get().accentColour = juce::Colour(0xffcc7f20);
        // The disabled combo box test expects exactly this dark accent (0xff9c6f08) as its arrow
        // colour, so the two values must change together.
        ZelvoUI::Theme::get().darkAccentColour = juce::Colour(0xff9c6f08);
    }
    ~MainLookAndFeelTest() override { ZelvoUI::Theme::get() = savedTheme; }
};

// With a 21 px high button, the pill spans columns 0 to 32 and the caption's first bright column
// falls between 43 and 46. The loop checks both toggle states, since the knob moves between them
// while the pill's outline must not.
TEST_F(MainLookAndFeelTest, ToggleButtonOf21PixelsDrawsA33PixelPillAndTextFrom43)
{
    juce::ToggleButton button("Noise gate");
    button.setLookAndFeel(&lookAndFeel);
    button.setSize(160, 21);

    for (const bool on : {false, true}) {
        button.setToggleState(on, juce::dontSendNotification);
        const auto image = renderComponent(button);
        writeTestImage(image, on ? "toggle-button-on" : "toggle-button-off");

        // Only the first 40 columns are searched, so the caption's bright pixels cannot widen the
        // pill. A getRight of 33 means the last bright column is 32.
        const auto pill = boundsOfPixels(image.getClippedImage({0, 0, 40, 21}), isBright);
        EXPECT_EQ(pill.getX(), 0);
        EXPECT_EQ(pill.getRight(), 33);

        // The clip starts where the pill ends and is 127 wide, reaching the button's 160 px right
        // edge. Translating by 33 turns the result back into button coordinates, so a caption at
        // 43 leaves a 10 px gap after the pill.
        const auto text = boundsOfPixels(image.getClippedImage({33, 0, 127, 21}), isBright).translated(33, 0);
        EXPECT_FALSE(text.isEmpty()) << "the caption did not render";
        EXPECT_GE(text.getX(), 43);
        EXPECT_LE(text.getX(), 46);

        // The knob sits at the right end when on, at the left end when off.
        EXPECT_EQ(isBright(image.getPixelAt(23, 10)), on);
        // Row 10 is the middle of the 21 rows. Columns 23 and 10 lie in the right and left parts
        // of the pill. This only passes if the track at these points stays below the isBright
        // threshold and the knob is above it.
        EXPECT_EQ(isBright(image.getPixelAt(10, 10)), !on);
    }
}

// Enabled, the arrow is almost white. Disabled, it takes the dark accent set in the fixture. Both
// are compared as exact ARGB values.
TEST_F(MainLookAndFeelTest, ComboBoxArrowIsBrightWhenEnabledAndDarkAccentWhenDisabled)
{
    const struct {
        bool enabled;
        juce::uint32 arrow;
    } cases[] = {{true, 0xfffefefe}, {false, 0xff9c6f08}};

    for (const auto& c : cases) {
        // Each case builds a new combo box, so the enabled state and look and feel of one case
        // never carry into the next.
        juce::ComboBox combo;
        combo.setLookAndFeel(&lookAndFeel);
        combo.setSize(200, 30);
        combo.setEnabled(c.enabled);

        const auto image = renderComponent(combo);
        writeTestImage(image, c.enabled ? "combo-box-enabled" : "combo-box-disabled");
        // Inside the arrow: centre x 185, rows 11.25 to 20.25.
        EXPECT_EQ(image.getPixelAt(185, 14).getARGB(), c.arrow) << "enabled " << c.enabled;
        // Column 20 is far left of the arrow, in the box body. The body must be exactly the
        // theme's combo background whether enabled or not, so disabling only recolours the arrow.
        EXPECT_EQ(image.getPixelAt(20, 15).getARGB(), ZelvoUI::Theme::get().comboBoxBackgroundColour.getARGB());
    }
}

// Thumb sizes of zero or below must paint nothing at all. Any pixel that differs from the black
// background counts as painted, so the call must also leave the track undrawn when the thumb is
// empty.
TEST_F(MainLookAndFeelTest, ScrollbarThumbUnderOnePixelDrawsNothing)
{
    juce::ScrollBar bar(true);
    const auto background = juce::Colours::black;
    const auto thumbColour = ZelvoUI::Theme::get().scrollbarThumbColour;

    const struct {
        int thumbSize;
        bool drawn;
    } cases[] = {{-3, false}, {0, false}, {3, true}, {40, true}};

    for (const auto& c : cases) {
        const auto image = renderDrawing(10, 100, [&](juce::Graphics& g) {
            // Vertical bar, 10 by 100, thumb starting at 20 with the case's size, neither hovered
            // nor pressed. A 40 px thumb therefore covers rows 20 to 59.
            lookAndFeel.drawScrollbar(g, bar, 0, 0, 10, 100, true, 20, c.thumbSize, false, false);
        });
        const auto painted = boundsOfPixels(image, [&](juce::Colour p) { return p != background; });
        EXPECT_EQ(!painted.isEmpty(), c.drawn) << "thumb size " << c.thumbSize;
        if (c.thumbSize == 40) {
            // Row 40 lies inside the 40 px thumb's rows 20 to 59, and column 5 is the middle of
            // the 10 px width.
            EXPECT_EQ(image.getPixelAt(5, 40), thumbColour);
            EXPECT_EQ(image.getPixelAt(1, 40), background) << "the thumb keeps 2 px from the edge";
        }
    }
}

// Highlighting an inactive item must leave its pixels unchanged, while a highlighted active item
// gets the theme's highlight fill.
TEST_F(MainLookAndFeelTest, HighlightedInactiveMenuItemLooksLikeAnInactiveOne)
{
    auto drawItem = [&](bool active, bool highlighted) {
        return renderDrawing(200, 24, [&](juce::Graphics& g) {
            // Not a separator, not ticked and without a submenu. There is no shortcut text, icon
            // or text colour, so only the active and highlighted flags vary between the drawings.
            lookAndFeel.drawPopupMenuItem(g, {0, 0, 200, 24}, false, active, highlighted, false, false, "Clean", "",
                                          nullptr, nullptr);
        });
    };

    const auto inactive = drawItem(false, false);
    const auto highlightedInactive = drawItem(false, true);
    const auto highlightedActive = drawItem(true, true);
    writeTestImage(highlightedActive, "menu-item-highlighted");
    writeTestImage(inactive, "menu-item-inactive");

    EXPECT_TRUE(sameImages(highlightedInactive, inactive));
    // Column 190 is right of the short caption, so it shows the row fill, not glyphs. The inactive
    // row shows the black render background there, meaning no fill was drawn.
    EXPECT_EQ(highlightedActive.getPixelAt(190, 12), ZelvoUI::Theme::get().highlightFillColour);
    EXPECT_EQ(inactive.getPixelAt(190, 12), juce::Colours::black);

    // Inactive text is the dim text colour at half alpha: darker than the active text.
    const auto textBrightness = [](const juce::Image& image) {
        // Takes the brightest perceived brightness in the left 100 columns, where the caption
        // lies, as the text's brightness.
        float brightest = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 100; ++x)
                brightest = std::max(brightest, image.getPixelAt(x, y).getPerceivedBrightness());
        return brightest;
    };
    EXPECT_GT(textBrightness(inactive), 0.1f) << "the text did not render";
    // Inactive text must stay below 60% of the active text's peak. The 0.1 floor above stops a
    // caption that failed to render from passing this check.
    EXPECT_LT(textBrightness(inactive), 0.6f * textBrightness(drawItem(true, false)));
}

}  // namespace
