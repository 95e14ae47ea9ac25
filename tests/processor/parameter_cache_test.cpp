// Parameter caches: first-block report, change detection by exact value, bool truth.
#include <gtest/gtest.h>

#include "processor/parameter_cache.h"

namespace {

struct CacheFixture : ::testing::Test {
    // The range runs from -20 to 20 in steps of 0.1 with a default of 6, so -3 and 10 are exact
    // values in the range.
    juce::AudioParameterFloat level {juce::ParameterID {"level", 1}, "Level",
                                     juce::NormalisableRange<float>(-20.0f, 20.0f, 0.1f), 6.0f};
    juce::AudioParameterBool toggle {juce::ParameterID {"toggle", 1}, "Toggle", false};
};

TEST_F(CacheFixture, FirstPollReportsChangeWithFlatPreviousValue)
{
    ZelvoSystem::FloatParameterCache cache;
    cache.bind(level);
    // Binding alone reports no change; only poll compares values.
    EXPECT_FALSE(cache.changed);

    // The first poll always reports a change, with the previous value set equal to the current
    // one.
    cache.poll();
    EXPECT_TRUE(cache.changed);
    EXPECT_FLOAT_EQ(cache.previousPlain, 6.0f);
    EXPECT_FLOAT_EQ(cache.currentPlain, 6.0f);

    cache.poll();
    EXPECT_FALSE(cache.changed);
}

TEST_F(CacheFixture, ReportsMovesButNotAMoveAndMoveBack)
{
    ZelvoSystem::FloatParameterCache cache;
    cache.bind(level);
    cache.poll();

    level = -3.0f;
    cache.poll();
    EXPECT_TRUE(cache.changed);
    EXPECT_FLOAT_EQ(cache.previousPlain, 6.0f);
    EXPECT_FLOAT_EQ(cache.currentPlain, -3.0f);

    // Only the value seen at poll time is compared, so a move made and undone between polls goes
    // unreported.
    level = 10.0f;
    level = -3.0f;
    cache.poll();
    EXPECT_FALSE(cache.changed);
    // When nothing changed, previousPlain keeps the value from before the last reported change
    // instead of being set to currentPlain.
    EXPECT_FLOAT_EQ(cache.previousPlain, 6.0f);
    EXPECT_FLOAT_EQ(cache.currentPlain, -3.0f);
}

TEST_F(CacheFixture, BoolIsOnOnlyAtExactlyOne)
{
    ZelvoSystem::BoolParameterCache cache;
    cache.bind(toggle);

    // Only a normalised value of exactly 1 reads as true; even 0.999 reads as false.
    const std::pair<float, bool> cases[] = {{1.0f, true}, {0.999f, false}, {0.5f, false}, {0.0f, false}};
    for (const auto& [normalised, expected] : cases) {
        // setValue keeps the raw normalised value, as a host writing the parameter would.
        static_cast<juce::AudioProcessorParameter&>(toggle).setValue(normalised);
        cache.poll();
        EXPECT_EQ(cache.currentTruth, expected) << normalised;
    }
}

}  // namespace
