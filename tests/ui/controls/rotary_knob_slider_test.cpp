// Rotary knob: the filmstrip frame shown for a value, the value bubble's place and lifetime
// (driven by its timer), and the pointer going back to where a drag started.
#include <gtest/gtest.h>

#include <vantrel_resources.h>

#include "tests/ui/rendering.h"
#include "tests/ui/simulated_mouse.h"
#include "ui/controls/rotary_knob_slider.h"
#include "ui/look/main_look_and_feel.h"

namespace {

using vantrel::test::renderComponent;
using vantrel::test::renderDrawing;
using vantrel::test::sameImages;

// Records pointer moves instead of moving the real pointer.
class RecordingKnob : public ZelvoUI::RotaryKnobSlider {
public:
    // Each screen position the knob asked to move the pointer to, in call order.
    std::vector<juce::Point<float>> pointerMoves;

protected:
    // Records the position instead of moving the system pointer, so the test can check where the
    // knob would put it.
    void movePointerTo(juce::Point<float> screenPosition) override { pointerMoves.push_back(screenPosition); }
};

// Builds an event in the component's own coordinates, with the component as both target and
// originator, the current time as both event and press time, and a click count of 1.
juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                            juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            now, downPosition, now, 1, false);
}

// Fixture: a 0-to-1 knob drawn from the filmstrip, placed at (100, 100) in a 600×400 panel under
// the main look-and-feel.
struct RotaryKnobSliderTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;
    // Frames are 128-pixel squares stacked down the strip, as frame() cuts them.
    juce::Image strip = vantrel::test::resourceImage(VantrelResources::knob128_png, VantrelResources::knob128_pngSize);
    juce::Component panel;
    RecordingKnob knob;
    ZelvoUI::PopupBubbleHandler& bubbles = knob.getBubbleHandler();

    RotaryKnobSliderTest()
    {
        panel.setLookAndFeel(&lookAndFeel);
        panel.setSize(600, 400);
        knob.setRange(0.0, 1.0);
        // setKnobImage sizes the knob to one frame, 128×128, which the first test checks.
        knob.setKnobImage(strip);
        knob.setTopLeftPosition(100, 100);
        panel.addAndMakeVisible(knob);
    }
    ~RotaryKnobSliderTest() override { panel.setLookAndFeel(nullptr); }

    // Renders frame number index on its own at 128×128 as the expected image.
    juce::Image frame(int index) const
    {
        return renderDrawing(128, 128,
                             [&](juce::Graphics& g) { g.drawImage(strip, 0, 0, 128, 128, 0, index * 128, 128, 128); });
    }

    // An event handed out as the framework does: to the knob, then to its bubble listener.
    void deliver(void (juce::MouseListener::*handler)(const juce::MouseEvent&), const juce::MouseEvent& event)
    {
        (knob.*handler)(event);
        (bubbles.*handler)(event);
    }
};

TEST_F(RotaryKnobSliderTest, ShowsTheFrameOfItsValue)
{
    ASSERT_EQ(knob.getBounds(), juce::Rectangle<int>(100, 100, 128, 128));

    // Worked: the chosen frames fit rounding value × 127, so 0.25 gives 31.75, which rounds to 32,
    // and 0.5 gives 63.5, which rounds to 64.
    const struct {
        double value;
        int frame;
    } cases[] = {{0.0, 0}, {0.25, 32}, {0.5, 64}, {1.0, 127}};

    for (const auto& c : cases) {
        knob.setValue(c.value, juce::dontSendNotification);
        const auto image = renderComponent(knob);
        EXPECT_TRUE(sameImages(image, frame(c.frame))) << "value " << c.value;
        // Also differing from the frame just below makes the match pin one frame rather than a run
        // of identical neighbours.
        if (c.frame > 0)
            EXPECT_FALSE(sameImages(image, frame(c.frame - 1))) << "value " << c.value;
    }

    knob.setValue(0.5, juce::dontSendNotification);
    EXPECT_TRUE(vantrel::test::matchesReference(renderComponent(knob), "knob-middle"));
}

TEST_F(RotaryKnobSliderTest, BubbleSitsBelowTheKnobAndFadesAbout2250MillisecondsAfterRelease)
{
    bubbles.setBubbleParent(&panel);
    bubbles.setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, 12);
    bubbles.setShowBubbles(true);
    knob.setTextValueSuffix(" dB");
    knob.setValue(0.5, juce::dontSendNotification);

    vantrel::test::SimulatedMouse mouse(panel);
    const juce::Point<float> centre(64.0f, 64.0f);
    mouse.press(knob, centre);
    auto* bubble = bubbles.getBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getParentComponent(), &panel);
    // Below with distance 12: the knob's bottom, 100 + 128, plus 12 gives y 240, and the bubble is
    // centred on the knob's centre x, 100 + 64 = 164.
    EXPECT_EQ(bubble->getY(), 100 + 128 + 12);
    EXPECT_EQ(bubble->getBounds().getCentreX(), 164);
    EXPECT_EQ(bubble->getText(), knob.getTextFromValue(0.5));
    EXPECT_TRUE(bubble->getText().endsWith(" dB"));
    EXPECT_LT(bubble->getFadeAlpha(), 0.0f) << "fully shown while held";
    vantrel::test::writeTestImage(renderComponent(panel), "knob-with-bubble");

    mouse.release(knob, centre);
    int elapsed = 0;
    // The timer is driven by hand, each call counting one timerPeriodMs of time; the 5000 ms cap
    // ends the loop should the bubble never be removed.
    while (bubbles.getBubble() != nullptr && elapsed < 5000) {
        // At 1980 ms, just short of the 2000 ms hold, the bubble must still be fully shown.
        if (elapsed == 1980)
            EXPECT_LT(bubbles.getBubble()->getFadeAlpha(), 0.0f) << "still held";
        bubbles.getBubble()->timerCallback();
        elapsed += ZelvoUI::PopupBubbleComponent::timerPeriodMs;
    }
    EXPECT_GE(elapsed, 2250);
    EXPECT_LE(elapsed, 2310);
}

TEST_F(RotaryKnobSliderTest, PointerGoesBackToWhereTheDragStarted)
{
    bubbles.setBubbleParent(&panel);
    bubbles.setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, 12);
    bubbles.setShowBubbles(true);
    knob.setValue(0.5, juce::dontSendNotification);

    // Delivered by hand: through the window peer, a velocity drag would move the system's
    // pointer, and a headless run has none.
    const juce::Point<float> start(64.0f, 64.0f);
    const auto held = juce::ModifierKeys::leftButtonModifier;
    // Each event goes to the knob first and then to the bubble handler, so the bubble reads the
    // value the knob has just taken.
    deliver(&juce::MouseListener::mouseDown, mouseEvent(knob, start, held, start));
    // Ten steps of 8 pixels upward, 80 in all, each reporting the original press point as the down
    // position.
    for (int step = 1; step <= 10; ++step)
        deliver(&juce::MouseListener::mouseDrag,
                mouseEvent(knob, start.translated(0.0f, -8.0f * static_cast<float>(step)), held, start));
    EXPECT_GT(knob.getValue(), 0.5) << "dragging up turns the knob up";
    ASSERT_NE(bubbles.getBubble(), nullptr);
    EXPECT_EQ(bubbles.getBubble()->getText(), knob.getTextFromValue(knob.getValue()));

    // Released at the last drag point with no buttons held; the knob then asks once to put the
    // pointer back at the press point, converted to screen coordinates.
    deliver(&juce::MouseListener::mouseUp, mouseEvent(knob, start.translated(0.0f, -80.0f), {}, start));
    ASSERT_EQ(knob.pointerMoves.size(), 1u);
    EXPECT_EQ(knob.pointerMoves.front(), knob.localPointToGlobal(start));
    // The release also starts the bubble's 2000 ms hold.
    EXPECT_EQ(bubbles.getBubble()->getHoldTime(), 2000);
}

}  // namespace
