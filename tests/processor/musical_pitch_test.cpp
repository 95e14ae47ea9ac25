// Musical pitch: frequencies named as note, octave and cents, and the in-tune mark's edges.
#include <gtest/gtest.h>

#include <string>

#include "processor/musical_pitch.h"
#include "tests/support/tones.h"

TEST(MusicalPitch, NamesTheNearestNoteWithItsOctaveAndOffset)
{
    struct Case {
        double frequency;
        const char* name;
        int octave;
        double cents;
    };
    using vantrel::test::detuned;
    const Case cases[] = {
        {440.0, "A", 4, 0.0},
        {261.6256, "C", 4, 0.0},           // middle C
        {82.4069, "E", 2, 0.0},            // a guitar's low E
        {30.8677, "B", 0, 0.0},            // a five-string bass's low B
        {27.5, "A", 0, 0.0},
        {detuned(110.0, -7.0), "A", 2, -7.0},
        {detuned(110.0, 49.0), "A", 2, 49.0},
        {detuned(110.0, 51.0), "A#", 2, -49.0},  // past halfway it is the next note, flat
        {detuned(130.8128, -30.0), "C", 3, -30.0},
        {detuned(123.4708, 40.0), "B", 2, 40.0},  // sharp of B stays in B's octave
        {detuned(130.8128, -60.0), "B", 2, 40.0},  // flat of C falls into the octave below
        {1318.51, "E", 6, 0.0},
    };
    for (const auto& [frequency, name, octave, cents] : cases) {
        const auto pitch = MusicalPitch::fromFrequency(frequency);
        EXPECT_EQ(std::string(pitch.noteName()), name) << frequency;
        EXPECT_EQ(pitch.octave, octave) << frequency;
        EXPECT_NEAR(pitch.cents, cents, 0.01) << frequency;
    }
}

TEST(MusicalPitch, IsInTuneWithinTwoCentsEitherWay)
{
    using vantrel::test::detuned;
    for (const auto& [cents, inTune] : {std::pair {0.0, true}, {1.9, true}, {-1.9, true}, {2.1, false}, {-2.1, false},
                                        {-20.0, false}})
        EXPECT_EQ(MusicalPitch::fromFrequency(detuned(196.0, cents)).isInTune(), inTune) << cents;
}
