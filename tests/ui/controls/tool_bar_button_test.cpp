// Toolbar button: the icon's colour in each state.
#include <gtest/gtest.h>

#include <vantrel_resources.h>

#include "tests/ui/rendering.h"
#include "ui/controls/tool_bar_button.h"
#include "ui/look/theme.h"

namespace {

// Fixture: a 22×22 toolbar button drawing one icon from the toolbar strip.
struct ToolBarButtonTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::ToolBarButton button;

    ToolBarButtonTest()
    {
        button.setImage(vantrel::test::resourceImage(VantrelResources::toolbar_png, VantrelResources::toolbar_pngSize));
        button.setIconIndex(14);  // three bars: solid rows to sample
        button.setSize(22, 22);
    }
};

// The brightest pixel: one the icon covers fully.
juce::Colour iconColour(const juce::Image& image)
{
    // A default juce::Colour is transparent black with brightness 0, so the first brighter pixel
    // replaces it; on ties the first one found is kept.
    juce::Colour brightest;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt(x, y);
    // Returns transparent black if no pixel is brighter than zero.
    return brightest;
}

TEST_F(ToolBarButtonTest, IconColourFollowsTheState)
{
    const auto& theme = ZelvoUI::Theme::get();
    // Disabled expects the plain cross colour at 30% alpha, even though the button is also marked
    // active.
    const struct {
        const char* name;
        juce::Button::ButtonState state;
        bool active;
        bool enabled;
        juce::Colour colour;
    } cases[] = {
        {"normal", juce::Button::buttonNormal, false, true, theme.crossColour},
        {"active", juce::Button::buttonNormal, true, true, theme.stateColour},
        {"hovered", juce::Button::buttonOver, true, true, theme.crossHighlightColour},
        {"pressed", juce::Button::buttonDown, true, true, theme.selectionColour},
        {"disabled", juce::Button::buttonNormal, true, false, theme.crossColour.withAlpha(0.3f)},
    };

    for (const auto& c : cases) {
        // All three settings are applied in every case, so nothing carries over from the case
        // before.
        button.setEnabled(c.enabled);
        button.setActive(c.active);
        button.setState(c.state);
        const auto image = vantrel::test::renderComponent(button);
        vantrel::test::writeTestImage(image, juce::String("toolbar-button-") + c.name);
        // The expectation is the theme colour composited over black, so the translucent disabled
        // colour becomes a darker opaque one; each channel may differ by 2.
        const auto expected = juce::Colours::black.overlaidWith(c.colour);
        const auto measured = iconColour(image);
        EXPECT_NEAR(measured.getRed(), expected.getRed(), 2) << c.name;
        EXPECT_NEAR(measured.getGreen(), expected.getGreen(), 2) << c.name;
        EXPECT_NEAR(measured.getBlue(), expected.getBlue(), 2) << c.name;
    }
}

}  // namespace
