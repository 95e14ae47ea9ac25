// Input level meter: which of the seven segments light for a level, and the red top segment.
#include <gtest/gtest.h>

#include "app/audio_settings/custom_simple_device_manager_input_level_meter.h"

namespace {

// Blending may round a channel either way.
bool looksLike(juce::Colour actual, juce::Colour expected)
{
    return std::abs(actual.getRed() - expected.getRed()) <= 1 &&
           std::abs(actual.getGreen() - expected.getGreen()) <= 1 &&
           std::abs(actual.getBlue() - expected.getBlue()) <= 1;
}

using Meter = ZelvoUI::CustomSimpleDeviceManagerInputLevelMeter;

TEST(InputLevelMeter, LightsSegmentsByTheCubeRootOfTheLevel)
{
    const juce::Colour background(0xff202022), segment(0xfff0f0f0),
        unlit = background.overlaidWith(segment.withAlpha(0.2f));
    // Level, then the number of lit segments: round(7 × cube root).
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.001f, 1}, {0.02f, 2}, {0.125f, 4}, {0.5f, 6}, {1.0f, 7}};
    for (const auto& [level, lit] : cases) {
        juce::Image image(juce::Image::ARGB, 74, 24, true);
        {
            juce::Graphics g(image);
            g.fillAll(background);
            Meter::drawLevel(g, image.getBounds(), level);
        }
        const float segmentWidth = (74.0f - 4.0f) / 7.0f;
        for (int i = 0; i < Meter::numberOfSegments; ++i) {
            const auto centre =
                image.getPixelAt(juce::roundToInt(2.0f + (float) i * segmentWidth + 0.5f * segmentWidth), 12);
            const auto expected = i >= lit ? unlit : i == 6 ? juce::Colour(0xffff0000) : segment;
            EXPECT_TRUE(looksLike(centre, expected))
                << "level " << level << " segment " << i << ": " << centre.toString();
        }
        // Between segments and in the 2-pixel edge the background shows.
        EXPECT_TRUE(looksLike(image.getPixelAt(1, 12), background));
        EXPECT_TRUE(looksLike(image.getPixelAt(20, 1), background));
    }
}

}  // namespace
