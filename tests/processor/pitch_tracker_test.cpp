// Pitch tracker on the processor's tuner input: it settles within 300 ms of a new note, follows
// a new sample rate, and finds no note in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "processor/pitch_tracker.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/tones.h"

namespace {

constexpr int blockSize = 256;

struct TrackerFixture : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoNAMAudioProcessor processor;
    PitchTracker tracker {processor.getTunerInput()};
    juce::MidiBuffer midi;

    // Plays a signal through the processor block by block, asking the tracker every 30 ms of
    // audio, as the tuner's timer does; returns the time of the first answer from which every
    // answer lies within a cent of the target, if any.
    std::optional<double> playAndFindSettling(const std::vector<float>& signal, double sampleRate, double target)
    {
        const int askEvery = static_cast<int>(0.03 * sampleRate);
        std::optional<double> settledAt;
        int sinceAsked = 0;
        for (size_t start = 0; start + blockSize <= signal.size(); start += blockSize) {
            juce::AudioBuffer<float> buffer(2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom(channel, 0, signal.data() + start, blockSize);
            processor.processBlock(buffer, midi);
            if ((sinceAsked += blockSize) < askEvery)
                continue;
            sinceAsked = 0;
            const auto pitch = tracker.update();
            const bool onTarget = pitch && std::abs(1200.0 * std::log2(*pitch / target)) <= 1.0;
            if (!onTarget)
                settledAt.reset();
            else if (!settledAt)
                settledAt = static_cast<double>(start + blockSize) / sampleRate;
        }
        return settledAt;
    }
};

TEST_F(TrackerFixture, SettlesWithin300MillisecondsOfANewNote)
{
    constexpr double sampleRate = 48000.0;
    processor.prepareToPlay(sampleRate, blockSize);

    // From string to string, each played for a second: low B of a bass up to a guitar's top E,
    // and back down.
    const double notes[] = {82.41, 110.0, 30.87, 329.63, 1318.5, 55.0};
    unsigned seed = 1;
    for (const double note : notes) {
        const double frequency = vantrel::test::detuned(note, -12.0);
        const auto pluck = vantrel::test::pluckedString(frequency, sampleRate, static_cast<int>(sampleRate), 0.0, seed++);
        const auto settledAt = playAndFindSettling(pluck, sampleRate, frequency);
        ASSERT_TRUE(settledAt.has_value()) << note << " Hz never settled";
        EXPECT_LE(*settledAt, 0.3) << note << " Hz";
    }
}

TEST_F(TrackerFixture, FollowsANewSampleRateAndStaysQuietOnSilence)
{
    EXPECT_FALSE(tracker.update().has_value()) << "not prepared yet";
    for (const double sampleRate : {44100.0, 96000.0}) {
        processor.prepareToPlay(sampleRate, blockSize);
        const auto tone = vantrel::test::sineTone(196.0, sampleRate, static_cast<int>(0.5 * sampleRate));
        EXPECT_TRUE(playAndFindSettling(tone, sampleRate, 196.0).has_value()) << sampleRate;
    }
    const std::vector<float> silence(48000, 0.0f);
    playAndFindSettling(silence, 96000.0, 196.0);
    EXPECT_FALSE(tracker.update().has_value());
}

}  // namespace
