// Switch with caption: the filmstrip frame for each state, and the caption's four placements.
#include <gtest/gtest.h>

#include <vantrel_resources.h>

#include "tests/ui/rendering.h"
#include "ui/controls/toggle_switch_button_container.h"

namespace {

using vantrel::test::renderComponent;
using vantrel::test::renderDrawing;
using vantrel::test::sameImages;

// The switch filmstrip is cut into 64-pixel square frames stacked downward, as frame() shows.
struct ToggleSwitchButtonContainerTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Image strip = vantrel::test::resourceImage(VantrelResources::switch_png, VantrelResources::switch_pngSize);
    ZelvoUI::ToggleSwitchButtonContainer container;

    // setSwitchImage sizes both the container and its switch to one 64×64 frame, as the first test
    // checks.
    ToggleSwitchButtonContainerTest() { container.setSwitchImage(strip, 2, 0, 1); }

    juce::Image frame(int index) const
    {
        return renderDrawing(64, 64,
                             [&](juce::Graphics& g) { g.drawImage(strip, 0, 0, 64, 64, 0, index * 64, 64, 64); });
    }
};

TEST_F(ToggleSwitchButtonContainerTest, ShowsTheFrameOfItsState)
{
    auto& button = container.getSwitch();
    EXPECT_EQ(container.getLocalBounds(), juce::Rectangle<int>(0, 0, 64, 64));
    EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(0, 0, 64, 64));

    // Off shows frame 0 and on shows frame 1, also while hovered; holding the button down while on
    // shows frame 0.
    const struct {
        bool on;
        juce::Button::ButtonState state;
        int frame;
    } cases[] = {
        {false, juce::Button::buttonNormal, 0},
        {true, juce::Button::buttonNormal, 1},
        {true, juce::Button::buttonOver, 1},
        {true, juce::Button::buttonDown, 0},  // the pressed frame
    };
    for (const auto& c : cases) {
        button.setToggleState(c.on, juce::dontSendNotification);
        button.setState(c.state);
        EXPECT_TRUE(sameImages(renderComponent(container), frame(c.frame))) << "on " << c.on << " state " << c.state;
        // The container reports its switch's toggle state.
        EXPECT_EQ(container.getToggleState(), c.on);
    }

    // Back to the normal state so that the reference image shows the plain on frame.
    button.setState(juce::Button::buttonNormal);
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(vantrel::test::matchesReference(renderComponent(container), "switch-on"));
}

TEST_F(ToggleSwitchButtonContainerTest, CaptionGoesOnTheChosenSide)
{
    juce::Image caption(juce::Image::ARGB, 40, 20, true);
    caption.clear(caption.getBounds(), juce::Colours::white);
    constexpr int gap = 6;

    // Worked: with a 40×20 caption and gap 6, above makes the container 64 wide and 20 + 6 + 64 =
    // 90 high, with the switch at y 26 and the caption centred at x (64 − 40) / 2 = 12; right
    // makes it 64 + 6 + 40 = 110 wide, with the caption at x 70 and y (64 − 20) / 2 = 22.
    const struct {
        int position;
        juce::Rectangle<int> container, switchBounds, captionBounds;
    } cases[] = {
        {ZelvoUI::ToggleSwitchButtonContainer::captionAbove, {0, 0, 64, 90}, {0, 26, 64, 64}, {12, 0, 40, 20}},
        {ZelvoUI::ToggleSwitchButtonContainer::captionBelow, {0, 0, 64, 90}, {0, 0, 64, 64}, {12, 70, 40, 20}},
        {ZelvoUI::ToggleSwitchButtonContainer::captionRight, {0, 0, 110, 64}, {0, 0, 64, 64}, {70, 22, 40, 20}},
        {ZelvoUI::ToggleSwitchButtonContainer::captionLeft, {0, 0, 110, 64}, {46, 0, 64, 64}, {0, 22, 40, 20}},
    };

    for (const auto& c : cases) {
        container.setCaptionImage(caption, c.position, gap);
        EXPECT_EQ(container.getLocalBounds(), c.container) << "position " << c.position;
        EXPECT_EQ(container.getSwitch().getBounds(), c.switchBounds) << "position " << c.position;
        // The caption is found as the bounding box of pure white pixels, so this check depends on
        // the switch frames having none.
        const auto captionPixels = vantrel::test::boundsOfPixels(
            renderComponent(container), [](juce::Colour p) { return p == juce::Colours::white; });
        EXPECT_EQ(captionPixels, c.captionBounds) << "position " << c.position;
    }

    // An empty image removes the caption: the container shrinks back to the switch, which returns
    // to the origin and stays the only child.
    container.setCaptionImage({}, 0, gap);
    EXPECT_EQ(container.getLocalBounds(), juce::Rectangle<int>(0, 0, 64, 64));
    EXPECT_EQ(container.getSwitch().getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(container.getNumChildComponents(), 1);
}

}  // namespace
