// Icon button: the rounded background and the icon's colour in each state.
#include <gtest/gtest.h>

#include <vantrel_resources.h>

#include "tests/ui/rendering.h"
#include "ui/controls/custom_icon_button.h"
#include "ui/look/theme.h"

namespace {

// savedTheme is initialised from the live theme before the constructor body changes its
// background, and the destructor puts it back.
struct CustomIconButtonTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::Theme savedTheme = ZelvoUI::Theme::get();
    CustomIconButton button;

    CustomIconButtonTest()
    {
        ZelvoUI::Theme::get().backgroundColour = juce::Colour(0xff080808);
        // The icon comes from the resources embedded in the binary.
        button.setImage(
            vantrel::test::resourceImage(VantrelResources::settings_icon_png, VantrelResources::settings_icon_pngSize));
        button.setSize(62, 62);
    }
    ~CustomIconButtonTest() override { ZelvoUI::Theme::get() = savedTheme; }
};

TEST_F(CustomIconButtonTest, IconColourFollowsTheState)
{
    const auto& theme = ZelvoUI::Theme::get();
    // Each case pairs a button state and enabled flag with the icon colour expected; the disabled
    // case expects the dim colour at 30 % alpha.
    const struct {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled;
        juce::Colour colour;
    } cases[] = {
        {"normal", juce::Button::buttonNormal, true, theme.dimTextColour},
        {"hovered", juce::Button::buttonOver, true, theme.crossHighlightColour},
        {"pressed", juce::Button::buttonDown, true, theme.selectionColour},
        {"disabled", juce::Button::buttonNormal, false, theme.dimTextColour.withAlpha(0.3f)},
    };

    for (const auto& c : cases) {
        button.setEnabled(c.enabled);
        // setState sets the visual state directly, without any mouse events.
        button.setState(c.state);
        const auto image = vantrel::test::renderComponent(button, juce::Colours::white);
        vantrel::test::writeTestImage(image, juce::String("icon-button-") + c.name);

        // The icon is drawn centred at its own size: (20, 25) lies inside the folder.
        const auto expected = theme.backgroundColour.overlaidWith(c.colour);
        const auto icon = image.getPixelAt(7 + 12, 7 + 25);
        // A tolerance of 2 per channel allows for rounding when colours are blended.
        EXPECT_NEAR(icon.getRed(), expected.getRed(), 2) << c.name;
        EXPECT_NEAR(icon.getGreen(), expected.getGreen(), 2) << c.name;
        EXPECT_NEAR(icon.getBlue(), expected.getBlue(), 2) << c.name;
        // (31, 4) lies inside the rounded background; (0, 0) lies outside its corner and shows the
        // white backdrop passed to renderComponent.
        EXPECT_EQ(image.getPixelAt(31, 4), theme.backgroundColour) << c.name << ": background";
        EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::white) << c.name << ": rounded corner";
    }
}

}  // namespace
