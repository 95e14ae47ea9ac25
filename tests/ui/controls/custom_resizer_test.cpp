// The corner resizer: scales follow the drag, stay within the outer scale steps, and only the
// release asks for the scale to be stored.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/custom_resizer.h"

namespace {

// The target is 800 by 358 and scaled by 1.5. The resizer sits in its bottom-right 20 px corner,
// and the callback records each (scale, store) pair.
struct ResizerTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component target;
    std::vector<std::pair<float, bool>> reported;
    // The resizer holds the target, so target must be declared, and thus constructed, before it.
    ZelvoUI::CustomResizer resizer {target, [this](float scale, bool store) { reported.emplace_back(scale, store); }};

    ResizerTest()
    {
        target.setBounds(0, 0, 800, 358);
        target.setTransform(juce::AffineTransform::scale(1.5f));
        target.addAndMakeVisible(resizer);
        resizer.setBounds(780, 338, 20, 20);
    }

    // Builds a synthetic left-button event with the resizer as both event and originating
    // component. downPosition lets the resizer measure the drag distance from the press.
    juce::MouseEvent event(juce::Point<float> position, juce::Point<float> downPosition)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return {source,
                position,
                juce::ModifierKeys::leftButtonModifier,
                juce::MouseInputSource::defaultPressure,
                juce::MouseInputSource::defaultOrientation,
                juce::MouseInputSource::defaultRotation,
                juce::MouseInputSource::defaultTiltX,
                juce::MouseInputSource::defaultTiltY,
                &resizer,
                &resizer,
                juce::Time::getCurrentTime(),
                downPosition,
                juce::Time::getCurrentTime(),
                1,
                false};
    }

    void drag(std::initializer_list<juce::Point<float>> offsets)
    {
        // (10, 10) lies inside the 20 by 20 resizer, and every offset is measured from it rather
        // than from the previous one.
        const juce::Point<float> start(10.0f, 10.0f);
        resizer.mouseDown(event(start, start));
        for (auto offset : offsets)
            resizer.mouseDrag(event(start + offset, start));
        // Releases at the last offset; an empty list would make end() - 1 invalid.
        resizer.mouseUp(event(start + *(offsets.end() - 1), start));
    }
};

TEST_F(ResizerTest, DragScalesFromTheTargetsScaleByTheSmallerAxis)
{
    // From 1.5: 80 px right and 40 px down at 1.5 give (800·1.5 + 1.5·80)/800 = 1.65 across and
    // (358·1.5 + 1.5·40)/358 ≈ 1.668 down; the smaller wins.
    drag({{80.0f, 40.0f}});
    // A drag plus a release gives two reports: first the drag's, not stored, then the release's,
    // stored, with the same scale.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_FLOAT_EQ(reported[0].first, 1.65f);
    EXPECT_FALSE(reported[0].second);
    EXPECT_FLOAT_EQ(reported[1].first, 1.65f);
    EXPECT_TRUE(reported[1].second) << "the release stores";
}

TEST_F(ResizerTest, ScaleStaysWithinTheOuterSteps)
{
    // Offsets are relative to the press: -2000 px clamps to the lowest scale, 0.75, and +4000 px
    // to the highest, 2.0.
    drag({{-2000.0f, -2000.0f}, {4000.0f, 4000.0f}});
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_FLOAT_EQ(reported[0].first, 0.75f);
    EXPECT_FLOAT_EQ(reported[1].first, 2.0f);
    // The release repeats the last clamped scale and is the only report that asks for it to be
    // stored.
    EXPECT_EQ(reported[2], std::make_pair(2.0f, true));
}

}  // namespace
