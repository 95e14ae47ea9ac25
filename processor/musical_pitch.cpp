/*
 * Converts a frequency to the nearest equal-tempered note, its octave and its offset in cents, and
 * reads the note's name and the in-tune mark from the result.
 */
#include "processor/musical_pitch.h"

#include <array>
#include <cmath>

namespace {

constexpr double referenceFrequency = 440.0;
// A4 counted in semitones from C0.
constexpr int referenceSemitone = 9 + 4 * 12;
constexpr double inTuneCents = 2.0;

constexpr std::array<std::string_view, 12> noteNames {"C",  "C#", "D",  "D#", "E",  "F",
                                                      "F#", "G",  "G#", "A",  "A#", "B"};

}  // namespace

MusicalPitch MusicalPitch::fromFrequency(double frequency) noexcept
{
    // Semitones are counted from C0: 440 Hz gives 57, which is note 9 (A) in octave 4 with 0
    // cents.
    const double semitones = 12.0 * std::log2(frequency / referenceFrequency) + referenceSemitone;
    const double nearest = std::round(semitones);
    const int semitone = static_cast<int>(nearest);
    // Floor division, so that notes below C0 still name the right note.
    const int octave = semitone >= 0 ? semitone / 12 : -((11 - semitone) / 12);
    return {semitone - octave * 12, octave, (semitones - nearest) * 100.0};
}

std::string_view MusicalPitch::noteName() const noexcept
{
    return noteNames[static_cast<size_t>(noteInOctave)];
}

bool MusicalPitch::isInTune() const noexcept
{
    return std::abs(cents) <= inTuneCents;
}
