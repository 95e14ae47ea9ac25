// Level meter: how high the bar stands for a reading, its colour near full scale, the clip
// lamp, and repaints only on a visible change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/rendering.h"
#include "ui/controls/level_meter.h"

namespace {

constexpr int meterWidth = 44, meterHeight = 190;

// The top of the lit bar in the middle column: the highest row that is neither the dark well
// nor the component's background; -1 with nothing lit.
int barTop(const juce::Image& image, int lampBottom, int labelTop)
{
    for (int y = lampBottom; y < labelTop; ++y) {
        const auto pixel = image.getPixelAt(image.getWidth() / 2, y);
        if (pixel.getSaturation() > 0.4f && pixel.getBrightness() > 0.4f)
            return y;
    }
    return -1;
}

TEST(LevelMeter, BarStandsByTheDecibelsAndTheLampLightsOnAClip)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::LevelMeter meter("IN");
    meter.setSize(meterWidth, meterHeight);

    const auto lampCentre = juce::Point<int>(meterWidth / 2, 4);
    const int lampBottom = 16, labelTop = meterHeight - 20;
    std::vector<int> tops;
    for (const float decibels : {-70.0f, -48.0f, -24.0f, -12.0f, -1.0f}) {
        meter.setReading(std::pow(10.0f, decibels / 20.0f), false);
        const auto image = vantrel::test::renderComponent(meter);
        tops.push_back(barTop(image, lampBottom, labelTop));
        EXPECT_LT(image.getPixelAt(lampCentre.x, lampCentre.y).getRed(), 100) << "no clip, no lamp";
    }
    EXPECT_EQ(tops.front(), -1) << "below the scale, nothing lit";
    for (size_t i = 2; i < tops.size(); ++i)
        EXPECT_LT(tops[i], tops[i - 1]) << "louder stands higher";
    // The scale is even in decibels: -48 to -24 spans as much as -24 to 0 would.
    EXPECT_NEAR(tops[1] - tops[2], 2 * (tops[2] - tops[3]), 3);

    meter.setReading(1.0f, true);
    const auto clipped = vantrel::test::renderComponent(meter);
    const auto lamp = clipped.getPixelAt(lampCentre.x, lampCentre.y);
    EXPECT_GT(lamp.getRed(), 200);
    EXPECT_LT(lamp.getGreen(), 100);
    const auto top = clipped.getPixelAt(meterWidth / 2, barTop(clipped, lampBottom, labelTop) + 1);
    EXPECT_GT(top.getRed(), 200) << "the top of the scale is red";
    EXPECT_LT(top.getGreen(), 100);
    vantrel::test::writeTestImage(clipped, "level-meter-clipping");
}

TEST(LevelMeter, RepaintsOnlyOnAVisibleChange)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::LevelMeter meter("OUT");
    EXPECT_TRUE(meter.setReading(0.5f, false));
    EXPECT_FALSE(meter.setReading(0.501f, false)) << "a hundredth of a decibel";
    EXPECT_TRUE(meter.setReading(0.501f, true)) << "the clip lamp";
    EXPECT_TRUE(meter.setReading(0.25f, true));
    EXPECT_TRUE(meter.setReading(0.0f, true));
    EXPECT_FALSE(meter.setReading(0.0f, true)) << "silence twice";
    EXPECT_EQ(meter.getShownDecibels(), ZelvoUI::LevelMeter::floorDecibels);
}

}  // namespace
