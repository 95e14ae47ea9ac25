// Bypass through the processor, block by block: the guitar's input at unity on both outputs,
// a fade of 10 ms each way with no step larger than the fade itself makes, and the processed
// sound untouched while bypass is off.
#include <gtest/gtest.h>

#include <cmath>

#include "processor/level_control.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/parameters.h"

namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int fadeSamples = 480;  // 10 ms at 48 kHz

struct BypassFixture : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoNAMAudioProcessor processor;
    juce::MidiBuffer midi;

    BypassFixture()
    {
        processor.prepareToPlay(sampleRate, blockSize);
        // Levels away from unity, so that the processed signal differs from the input.
        vantrel::test::setPlainValue(*processor.getParameterTree(), ParameterIds::input, 6.0f);
        vantrel::test::setPlainValue(*processor.getParameterTree(), ParameterIds::output, -3.0f);
    }

    void setBypass(bool on) { processor.getBypass().setValueNotifyingHost(on ? 1.0f : 0.0f); }

    // Plays `blocks` blocks of the guitar's input (a sine on the first channel; the second holds
    // something else) and returns what comes out of each output, one after another.
    std::array<std::vector<float>, 2> play(int blocks, float (*guitar)(int))
    {
        std::array<std::vector<float>, 2> outputs;
        juce::AudioBuffer<float> block(2, blockSize);
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < blockSize; ++i) {
                block.setSample(0, i, guitar(played + i));
                block.setSample(1, i, 0.9f);
            }
            processor.processBlock(block, midi);
            for (int channel = 0; channel < 2; ++channel)
                outputs[(size_t) channel].insert(outputs[(size_t) channel].end(), block.getReadPointer(channel),
                                                 block.getReadPointer(channel) + blockSize);
            played += blockSize;
        }
        return outputs;
    }

    int played = 0;
};

float sine(int n)
{
    return 0.3f * std::sin(0.05f * (float) n);
}

float steady(int)
{
    return 0.4f;
}

TEST_F(BypassFixture, IsOffByDefaultAndTheHostsBypassParameter)
{
    auto& bypass = processor.getBypass();
    EXPECT_FALSE(bypass.get());
    EXPECT_EQ(processor.getBypassParameter(), &bypass) << "outside LV2, where the host's own port bypasses";
    EXPECT_TRUE(processor.getParameters().contains(&bypass));
}

TEST_F(BypassFixture, PassesTheGuitarAtUnityToBothOutputs)
{
    setBypass(true);
    play(fadeSamples / blockSize + 1, sine);
    const int start = played;
    const auto outputs = play(8, sine);
    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < outputs[(size_t) channel].size(); ++i)
            ASSERT_EQ(outputs[(size_t) channel][i], sine(start + (int) i)) << "output " << channel << " sample " << i;
}

TEST_F(BypassFixture, FadesOverTenMillisecondsEachWayWithoutAStep)
{
    const float gain = ZelvoDSP::levelGainFor(6.0f) * ZelvoDSP::levelGainFor(-3.0f);
    // Without a model each channel's input passes the levels; bypassed, both carry the guitar's.
    const auto settled = play(5, steady);
    const float processed[] = {settled[0].back(), settled[1].back()};
    ASSERT_NEAR(processed[0], 0.4f * gain, 1e-5f);
    ASSERT_NEAR(processed[1], 0.9f * gain, 1e-5f);

    for (const bool on : {true, false}) {
        setBypass(on);
        const auto outputs = play(fadeSamples / blockSize + 2, steady);
        for (int channel = 0; channel < 2; ++channel) {
            const auto& output = outputs[(size_t) channel];
            const float from = on ? processed[channel] : 0.4f, to = on ? 0.4f : processed[channel];
            // Each sample moves by the fade's share of the distance between the two signals.
            const float largestStep = std::abs(to - from) / fadeSamples * 1.01f;
            float previous = from;
            int settledAt = -1;
            for (int i = 0; i < (int) output.size(); ++i) {
                ASSERT_LE(std::abs(output[(size_t) i] - previous), largestStep) << (on ? "on" : "off") << " at " << i;
                previous = output[(size_t) i];
                if (settledAt < 0 && output[(size_t) i] == to)
                    settledAt = i;
            }
            EXPECT_EQ(settledAt, fadeSamples - 1) << (on ? "on, " : "off, ") << "output " << channel;
            EXPECT_EQ(output.back(), to);
        }
    }
}

TEST_F(BypassFixture, TheHostsBypassCallFadesToTheGuitarAndBack)
{
    const auto processed = play(2, steady)[0].back();
    juce::AudioBuffer<float> block(2, blockSize);
    for (int b = 0; b < fadeSamples / blockSize + 1; ++b) {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(block.getWritePointer(channel), channel == 0 ? 0.4f : 0.9f, blockSize);
        processor.processBlockBypassed(block, midi);
    }
    EXPECT_EQ(block.getSample(0, blockSize - 1), 0.4f);
    EXPECT_EQ(block.getSample(1, blockSize - 1), 0.4f);
    // Played normally again, it fades back rather than jumping.
    const auto back = play(fadeSamples / blockSize + 1, steady)[0];
    EXPECT_NEAR(back.front(), 0.4f, 0.01f);
    EXPECT_EQ(back.back(), processed);
}

TEST_F(BypassFixture, FadingAllocatesNothing)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    play(1, sine);
    juce::AudioBuffer<float> block(2, blockSize);
    setBypass(true);
    vantrel::test::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        processor.processBlock(block, midi);
    EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
