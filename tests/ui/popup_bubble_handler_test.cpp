// Value bubbles: when a control may show one, turning them off while one is shown, the bubble's
// placement on each side, and how it looks.
#include <gtest/gtest.h>

#include "tests/ui/rendering.h"
#include "ui/main_look_and_feel.h"
#include "ui/toggle_button.h"

namespace {

// The control occupies x 120 to 180 and y 80 to 120 inside a 300 by 200 panel, which is its bubble
// parent. The destructor body detaches the look and feel before any member is destroyed.
struct PopupBubbleHandlerTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;
    juce::Component panel;
    ZelvoUI::ToggleButton control;

    PopupBubbleHandlerTest()
    {
        panel.setLookAndFeel(&lookAndFeel);
        panel.setSize(300, 200);
        control.setBounds(120, 80, 60, 40);
        panel.addAndMakeVisible(control);
        control.setBubbleParent(&panel);
        control.setBubbleText("Off");
    }
    ~PopupBubbleHandlerTest() override { panel.setLookAndFeel(nullptr); }
};

// The fixture sets no placement, so even with bubbles switched on, showing creates nothing.
TEST_F(PopupBubbleHandlerTest, ControlWithoutPlacementNeverShowsABubble)
{
    control.setShowBubbles(true);
    control.showPopupBubble();
    EXPECT_EQ(control.getBubble(), nullptr);
}

TEST_F(PopupBubbleHandlerTest, TurningBubblesOffRemovesTheShownBubbleAtOnce)
{
    // Any placement other than none allows a bubble. Here the bubble shows the fixture's "Off"
    // text.
    control.setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, 12);
    control.showPopupBubble();
    ASSERT_NE(control.getBubble(), nullptr);
    EXPECT_EQ(control.getBubble()->getText(), "Off");

    control.setShowBubbles(false);
    EXPECT_EQ(control.getBubble(), nullptr);
    control.showPopupBubble();
    EXPECT_EQ(control.getBubble(), nullptr);

    control.setShowBubbles(true);
    control.showPopupBubble();
    ASSERT_NE(control.getBubble(), nullptr);
    // Setting the placement to none also removes a bubble already shown. Switching bubbles on
    // again does not bring one back without a placement.
    control.setBubblePlacement(ZelvoUI::PopupBubbleHandler::none, 0);
    EXPECT_EQ(control.getBubble(), nullptr);
    control.setShowBubbles(true);
    control.showPopupBubble();
    EXPECT_EQ(control.getBubble(), nullptr) << "without a placement, showing stays off";
}

TEST_F(PopupBubbleHandlerTest, BubbleIsPlacedOnTheChosenSideAtTheDistance)
{
    // The control's centre is (150, 100). Each expected point lies 5 px beyond the matching side,
    // on the line through that centre.
    const struct {
        int placement;
        juce::Point<int> edge;  // the bubble edge that faces the control, or its centre
    } cases[] = {
        {ZelvoUI::PopupBubbleHandler::above, {150, 80 - 5}},
        {ZelvoUI::PopupBubbleHandler::below, {150, 120 + 5}},
        {ZelvoUI::PopupBubbleHandler::left, {120 - 5, 100}},
        {ZelvoUI::PopupBubbleHandler::right, {180 + 5, 100}},
    };

    for (const auto& c : cases) {
        control.setBubblePlacement(c.placement, 5);
        control.showPopupBubble();
        auto* bubble = control.getBubble();
        ASSERT_NE(bubble, nullptr);
        const auto bounds = bubble->getBounds();
        // Picks the middle of the bubble edge that faces the control: its bottom when above, its
        // top when below, its right side when left and its left side when right.
        const juce::Point<int> facing =
            c.placement == ZelvoUI::PopupBubbleHandler::above   ? bounds.getCentre().withY(bounds.getBottom())
            : c.placement == ZelvoUI::PopupBubbleHandler::below ? bounds.getCentre().withY(bounds.getY())
            : c.placement == ZelvoUI::PopupBubbleHandler::left  ? bounds.getCentre().withX(bounds.getRight())
                                                                : bounds.getCentre().withX(bounds.getX());
        EXPECT_NEAR(facing.x, c.edge.x, 1) << "placement " << c.placement;
        EXPECT_NEAR(facing.y, c.edge.y, 1) << "placement " << c.placement;
        // Text width plus 18 across, 1.5 font heights high.
        EXPECT_EQ(bounds.getHeight(), 27);
        // Setting none removes this bubble, so the next case shows a new one at its own side.
        control.setBubblePlacement(ZelvoUI::PopupBubbleHandler::none, 0);
    }
}

TEST_F(PopupBubbleHandlerTest, BubbleLooksLikeItsReference)
{
    control.setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, 12);
    control.setBubbleText("-12.5 dB");
    control.showPopupBubble();
    auto* bubble = control.getBubble();
    ASSERT_NE(bubble, nullptr);

    const auto image = vantrel::test::renderComponent(*bubble, juce::Colours::black);
    // Compared with the default tolerance of 6 per channel against the stored reference.
    EXPECT_TRUE(vantrel::test::matchesReference(image, "value-bubble"));

    // Fading dims the whole bubble.
    bubble->setFadeAlpha(0.5f);
    const auto faded = vantrel::test::renderComponent(*bubble, juce::Colours::black);
    const auto centre = image.getBounds().getCentre();
    // Column 2 on the middle row lies near the bubble's left edge over black. At half fade alpha
    // it must come out darker than unfaded.
    EXPECT_LT(faded.getPixelAt(2, centre.y).getBrightness(), image.getPixelAt(2, centre.y).getBrightness());
}

}  // namespace
