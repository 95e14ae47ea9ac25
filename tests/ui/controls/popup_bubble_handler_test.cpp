// Value bubbles: when a control may show one, turning them off while one is shown, the bubble's
// placement on each side, how it looks, and how it follows the mouse on its control.
#include <gtest/gtest.h>

#include "tests/ui/rendering.h"
#include "tests/ui/simulated_mouse.h"
#include "ui/controls/toggle_button.h"
#include "ui/look/main_look_and_feel.h"

namespace {

// Each test gets a toggle button inside a 300×200 panel that uses the main look-and-feel; the GUI
// initialiser is declared first, so it is built before, and destroyed after, every component
// member.
struct PopupBubbleHandlerTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;
    juce::Component panel;
    ZelvoUI::ToggleButton control;
    // Bound to the button's own handler, which works because members are initialised in
    // declaration order and control comes before this reference.
    ZelvoUI::PopupBubbleHandler& bubbles = control.getBubbleHandler();

    PopupBubbleHandlerTest()
    {
        panel.setLookAndFeel(&lookAndFeel);
        panel.setSize(300, 200);
        control.setBounds(120, 80, 60, 40);
        panel.addAndMakeVisible(control);
        // Parenting the bubble to the panel puts its bounds in panel coordinates, where the
        // control spans x 120 to 180 and y 80 to 120; the placement cases below rely on this.
        bubbles.setBubbleParent(&panel);
        control.setBubbleText("Off");
    }
    // Clears the panel's look-and-feel pointer before the members are torn down.
    ~PopupBubbleHandlerTest() override { panel.setLookAndFeel(nullptr); }
};

// No placement is set here, so even with showing on, showPopupBubble creates nothing: a placement
// is needed before any bubble appears.
TEST_F(PopupBubbleHandlerTest, ControlWithoutPlacementNeverShowsABubble)
{
    bubbles.setShowBubbles(true);
    bubbles.showPopupBubble();
    EXPECT_EQ(bubbles.getBubble(), nullptr);
}

TEST_F(PopupBubbleHandlerTest, TurningBubblesOffRemovesTheShownBubbleAtOnce)
{
    // A bubble appears without any call to setShowBubbles, so showing is on from the start; its
    // text comes from the control's setBubbleText.
    bubbles.setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, 12);
    bubbles.showPopupBubble();
    ASSERT_NE(bubbles.getBubble(), nullptr);
    EXPECT_EQ(bubbles.getBubble()->getText(), "Off");

    // Turning showing off deletes the bubble at once and also blocks later calls to
    // showPopupBubble.
    bubbles.setShowBubbles(false);
    EXPECT_EQ(bubbles.getBubble(), nullptr);
    bubbles.showPopupBubble();
    EXPECT_EQ(bubbles.getBubble(), nullptr);

    bubbles.setShowBubbles(true);
    bubbles.showPopupBubble();
    ASSERT_NE(bubbles.getBubble(), nullptr);
    // Clearing the placement removes the shown bubble too, and turning showing back on does not
    // bring it back.
    bubbles.setBubblePlacement(ZelvoUI::PopupBubbleHandler::none, 0);
    EXPECT_EQ(bubbles.getBubble(), nullptr);
    bubbles.setShowBubbles(true);
    bubbles.showPopupBubble();
    EXPECT_EQ(bubbles.getBubble(), nullptr) << "without a placement, showing stays off";
}

TEST_F(PopupBubbleHandlerTest, BubbleIsPlacedOnTheChosenSideAtTheDistance)
{
    // Worked case: above with distance 5 puts the bubble's bottom edge at the control's top, 80,
    // minus 5, which is 75, centred on the control's x of 150.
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
        bubbles.setBubblePlacement(c.placement, 5);
        bubbles.showPopupBubble();
        auto* bubble = bubbles.getBubble();
        ASSERT_NE(bubble, nullptr);
        const auto bounds = bubble->getBounds();
        // Takes the bubble edge that faces the control, centred along the other axis; getBottom
        // and getRight are one past the last pixel.
        const juce::Point<int> facing =
            c.placement == ZelvoUI::PopupBubbleHandler::above   ? bounds.getCentre().withY(bounds.getBottom())
            : c.placement == ZelvoUI::PopupBubbleHandler::below ? bounds.getCentre().withY(bounds.getY())
            : c.placement == ZelvoUI::PopupBubbleHandler::left  ? bounds.getCentre().withX(bounds.getRight())
                                                                : bounds.getCentre().withX(bounds.getX());
        EXPECT_NEAR(facing.x, c.edge.x, 1) << "placement " << c.placement;
        EXPECT_NEAR(facing.y, c.edge.y, 1) << "placement " << c.placement;
        // Text width plus 18 across, 1.5 font heights high.
        EXPECT_EQ(bounds.getHeight(), 27);
        // Clearing the placement removes this bubble, so the next case gets a fresh one on its own
        // side.
        bubbles.setBubblePlacement(ZelvoUI::PopupBubbleHandler::none, 0);
    }
}

TEST_F(PopupBubbleHandlerTest, BubbleLooksLikeItsReference)
{
    bubbles.setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, 12);
    control.setBubbleText("-12.5 dB");
    bubbles.showPopupBubble();
    auto* bubble = bubbles.getBubble();
    ASSERT_NE(bubble, nullptr);

    const auto image = vantrel::test::renderComponent(*bubble, juce::Colours::black);
    EXPECT_TRUE(vantrel::test::matchesReference(image, "value-bubble"));

    // Fading dims the whole bubble.
    bubble->setFadeAlpha(0.5f);
    const auto faded = vantrel::test::renderComponent(*bubble, juce::Colours::black);
    const auto centre = image.getBounds().getCentre();
    EXPECT_LT(faded.getPixelAt(2, centre.y).getBrightness(), image.getPixelAt(2, centre.y).getBrightness());
}

TEST_F(PopupBubbleHandlerTest, BubbleHearsTheMouseAfterItsControl)
{
    bubbles.setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, 12);
    bubbles.setShowBubbles(true);
    control.onClick = [this] { control.setBubbleText(control.getToggleState() ? "On" : "Off"); };
    vantrel::test::SimulatedMouse mouse(panel);
    const juce::Point<float> centre(30.0f, 20.0f);

    mouse.press(control, centre);
    auto* bubble = bubbles.getBubble();
    ASSERT_NE(bubble, nullptr) << "pressing shows the bubble";
    EXPECT_EQ(bubble->getText(), "Off");
    EXPECT_LT(bubble->getFadeAlpha(), 0.0f) << "fully shown while held";

    // The release reaches the bubble after the button, whose click has set the new text.
    mouse.release(control, centre);
    EXPECT_TRUE(control.getToggleState());
    ASSERT_EQ(bubbles.getBubble(), bubble);
    EXPECT_EQ(bubble->getText(), "On");
    // After the release the bubble holds for 2000 ms; moving the mouse off the control cuts that
    // to 100.
    EXPECT_EQ(bubble->getHoldTime(), 2000);

    mouse.moveTo(panel, {5.0f, 5.0f});
    ASSERT_EQ(bubbles.getBubble(), bubble);
    EXPECT_EQ(bubble->getHoldTime(), 100) << "leaving shortens the hold";
}

}  // namespace
