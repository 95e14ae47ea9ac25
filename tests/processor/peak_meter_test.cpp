// Peak meter at the block level: the peak taken at once across channels, its fall of 20 dB a
// second, and the clip mark held for two seconds after the last full-scale sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processor/peak_meter.h"

namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;  // 10 ms

struct MeterFixture : ::testing::Test {
    PeakMeter meter;
    MeterFixture() { meter.prepare(sampleRate); }

    // One block with a single sample of the given value on the second channel.
    void measureBlockPeaking(float peak)
    {
        std::vector<float> quiet(blockSize, 0.0f), loud(blockSize, 0.0f);
        loud[blockSize / 2] = peak;
        const float* channels[] = {quiet.data(), loud.data()};
        meter.measure(channels, 2, blockSize);
    }

    void measureQuietSeconds(double seconds)
    {
        for (int block = 0; block < std::lround(seconds * sampleRate / blockSize); ++block)
            measureBlockPeaking(0.0f);
    }
};

TEST_F(MeterFixture, TakesAPeakAtOnceAndLetsItFallTwentyDecibelsASecond)
{
    EXPECT_EQ(meter.getLevel(), 0.0f);
    measureBlockPeaking(-0.5f);
    EXPECT_FLOAT_EQ(meter.getLevel(), 0.5f) << "any channel, either sign";
    measureQuietSeconds(0.5);
    EXPECT_NEAR(20.0 * std::log10(meter.getLevel() / 0.5), -10.0, 0.01);
    measureBlockPeaking(0.01f);
    EXPECT_NEAR(20.0 * std::log10(meter.getLevel() / 0.5), -10.2, 0.01) << "a lower peak does not pull it down";
    measureBlockPeaking(0.9f);
    EXPECT_FLOAT_EQ(meter.getLevel(), 0.9f);
    EXPECT_FALSE(meter.isClipping()) << "below full scale";
}

TEST_F(MeterFixture, HoldsAClipForTwoSecondsAfterTheLastFullScaleSample)
{
    measureBlockPeaking(1.0f);
    EXPECT_TRUE(meter.isClipping());
    measureQuietSeconds(1.0);
    measureBlockPeaking(-1.3f);  // past full scale, the other way
    measureQuietSeconds(1.9);
    EXPECT_TRUE(meter.isClipping()) << "held from the later clip";
    measureQuietSeconds(0.1);
    EXPECT_FALSE(meter.isClipping());

    // A new device rate starts the meter afresh.
    measureBlockPeaking(1.0f);
    meter.prepare(sampleRate);
    EXPECT_FALSE(meter.isClipping());
    EXPECT_EQ(meter.getLevel(), 0.0f);
}

}  // namespace
