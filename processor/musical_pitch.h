#pragma once
// A frequency as a tuner names it: the nearest note of equal temperament tuned to A4 = 440 Hz,
// its octave in scientific pitch notation (middle C is C4, the lowest E of a guitar E2), and
// how far off it lies, in cents.
// Any thread; no allocation.
#include <string_view>

struct MusicalPitch {
    int noteInOctave = 0;  // 0 is C, 11 is B
    int octave = 0;
    double cents = 0.0;    // -50 ... +50: below or above the note

    // frequency in Hz, above 0.
    static MusicalPitch fromFrequency(double frequency) noexcept;

    // "C", "C#", ... "B": sharps, as the tuners players know write them.
    std::string_view noteName() const noexcept;
    // Within a tuner's in-tune mark, ±2 cents.
    bool isInTune() const noexcept;
};
