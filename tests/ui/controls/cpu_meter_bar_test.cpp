// The toolbar's load meter: bar length and colour by load, and repaints only on visible change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/ui/rendering.h"
#include "ui/controls/cpu_meter_bar.h"

namespace {

const juce::Colour track(0xff1c1c1c);

// Where the bar ends: the right-most pixel of row 10, below the percentage text, that is not
// the empty track; -1 when there is no bar.
int barEnd(const juce::Image& image)
{
    int end = -1;
    for (int x = 2; x < image.getWidth() - 2; ++x)  // the track's own rounded ends are not bar
        if (const auto pixel = image.getPixelAt(x, 10); std::abs(pixel.getRed() - track.getRed()) > 8)
            end = x;
    return end;
}

TEST(CpuMeterBar, BarFollowsTheLoadInGreenOrangeThenRed)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::Colour green(0xff3f8f4a), orange(0xffd08a1e), red(0xffc93b35);
    const struct {
        float load;
        juce::Colour colour;
        float barRight;  // of a 32 px meter: 0.5 + 31 × the load up to 1
    } cases[] = {
        {0.0f, track, -1.0f},   {0.25f, green, 8.25f}, {0.59f, green, 18.8f}, {0.6f, orange, 19.1f},
        {0.84f, orange, 26.5f}, {0.85f, red, 26.85f},  {1.0f, red, 31.5f},    {1.7f, red, 31.5f},
    };
    for (const auto& c : cases) {
        ZelvoUI::CpuMeterBar meter;
        meter.setSize(32, 12);
        meter.setLoad(c.load, c.load);
        const auto image = vantrel::test::renderComponent(meter);
        vantrel::test::writeTestImage(image, "cpu-meter-" + juce::String(juce::roundToInt(c.load * 100)));
        SCOPED_TRACE(c.load);
        EXPECT_EQ(image.getPixelAt(1, 6).getARGB(), c.colour.getARGB());
        if (c.barRight > 0.0f)
            EXPECT_NEAR(barEnd(image), std::min(c.barRight, 29.0f) - 1.0f, 1.0);
        else
            EXPECT_EQ(barEnd(image), -1);
        // The percentage is written in white over the bar: above 100 % too.
        EXPECT_FALSE(
            vantrel::test::boundsOfPixels(image, [](juce::Colour p) { return p.getBrightness() > 0.8f; }).isEmpty());
    }
}

TEST(CpuMeterBar, IgnoresChangesTooSmallToShow)
{
    ZelvoUI::CpuMeterBar meter;
    EXPECT_FALSE(meter.setLoad(0.0015f, 0.0f));
    EXPECT_TRUE(meter.setLoad(0.5f, 0.5f));
    EXPECT_FALSE(meter.setLoad(0.501f, 0.5f));
    EXPECT_TRUE(meter.setLoad(0.501f, 0.9f)) << "a new peak repaints";
}

}  // namespace
