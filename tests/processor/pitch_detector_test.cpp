// Pitch detector: steady tones from 30 Hz to 1.4 kHz at common sample rates, plucked strings
// from a five-string bass's low B to a guitar's top frets, a fundamental weaker than its octave,
// and silence and noise, which have no pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processor/pitch_detector.h"
#include "tests/support/noise.h"
#include "tests/support/tones.h"

namespace {

using vantrel::test::detuned;

double centsBetween(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}

TEST(PitchDetector, ReadsSteadyTonesToAHundredthOfTheCentItMustHold)
{
    const double notes[] = {30.0, 30.87, 41.2, 55.0, 82.41, 110.0, 196.0, 329.63, 440.0, 880.0, 1318.5, 1400.0};
    for (const double sampleRate : {44100.0, 48000.0, 96000.0}) {
        PitchDetector detector(sampleRate);
        for (const double note : notes) {
            for (const double cents : {-49.0, -13.0, 0.0, 7.0, 31.0}) {
                const double frequency = detuned(note, cents);
                const auto tone = vantrel::test::sineTone(frequency, sampleRate, detector.getWindowLength());
                const auto found = detector.detect(tone.data());
                ASSERT_TRUE(found.has_value()) << sampleRate << " Hz rate, " << frequency << " Hz";
                // The tuner must hold ±1 cent; a steady sine reads far closer.
                EXPECT_NEAR(centsBetween(*found, frequency), 0.0, 0.01) << sampleRate << " Hz rate, " << frequency;
            }
        }
    }
}

TEST(PitchDetector, ReadsPluckedStringsWithinACentAsTheyDieAway)
{
    // Low B of a five-string bass, E and A of a bass, a guitar's six open strings, its top fret.
    const double strings[] = {30.87, 41.2, 55.0, 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 1318.5};
    constexpr double sampleRate = 48000.0;
    PitchDetector detector(sampleRate);
    unsigned seed = 1;
    for (const double string : strings) {
        // A string a little sharp, read just after the pluck and while it dies away.
        const double frequency = detuned(string, 9.0);
        for (const double since : {0.1, 0.5, 1.5}) {
            const auto pluck =
                vantrel::test::pluckedString(frequency, sampleRate, detector.getWindowLength(), since, seed++);
            const auto found = detector.detect(pluck.data());
            ASSERT_TRUE(found.has_value()) << string << " Hz, " << since << " s after the pluck";
            EXPECT_NEAR(centsBetween(*found, frequency), 0.0, 1.0) << string << " Hz, " << since << " s";
        }
    }
}

TEST(PitchDetector, AFundamentalWeakerThanItsOctaveStillNamesTheNote)
{
    // A low string through a small pickup: the octave above carries most of the energy.
    constexpr double sampleRate = 48000.0;
    constexpr double fundamental = 41.2;
    PitchDetector detector(sampleRate);
    const auto low = vantrel::test::sineTone(fundamental, sampleRate, detector.getWindowLength(), 0.05f);
    const auto octave = vantrel::test::sineTone(2.0 * fundamental, sampleRate, detector.getWindowLength(), 0.5f);
    std::vector<float> tone(low.size());
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = low[i] + octave[i];
    const auto found = detector.detect(tone.data());
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(centsBetween(*found, fundamental), 0.0, 1.0) << *found;
}

TEST(PitchDetector, SilenceAndNoiseHaveNoPitch)
{
    PitchDetector detector(48000.0);
    const auto length = static_cast<size_t>(detector.getWindowLength());
    const std::vector<float> silence(length, 0.0f);
    EXPECT_FALSE(detector.detect(silence.data()).has_value());
    // Hiss well below any note: taken as silence.
    const auto hiss = vantrel::test::uniformNoise(length, 3, 0.0003f);
    EXPECT_FALSE(detector.detect(hiss.data()).has_value());
    // Loud noise: no periodic tone in it.
    const auto noise = vantrel::test::uniformNoise(length, 4, 0.3f);
    EXPECT_FALSE(detector.detect(noise.data()).has_value());
}

}  // namespace
