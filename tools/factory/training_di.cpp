/*
 * Builds the synthetic DI from a seed. Performance draws a score of plucked notes and sweeps from
 * a Random. renderTrainingDi then renders every note with that same generator, passes the summed
 * strings through a pickup filter pair and kDiGain, adds the sweeps, and clamps to ±1. Because the
 * score and the pluck noise share one stream, the order of every random draw fixes the audio:
 * adding or moving a draw changes everything after it.
 */
#include "tools/factory/training_di.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tools/factory/biquad.h"
#include "tools/factory/plucked_string.h"
#include "tools/factory/random.h"

namespace VantrelFactory {

namespace {

constexpr int kStrings = 6;
constexpr std::array<int, kStrings> kOpenStringNotes {40, 45, 50, 55, 59, 64};  // E2 A2 D3 G3 B3 E4
// Marks a string that is not played; strum skips it.
constexpr int kMuted = -1;
using ChordShape = std::array<int, kStrings>;  // fret per string, low E first
constexpr std::array<ChordShape, 7> kChordShapes {{
    {0, 2, 2, 1, 0, 0},
    {kMuted, 0, 2, 2, 2, 0},
    {kMuted, kMuted, 0, 2, 3, 2},
    {3, 2, 0, 0, 0, 3},
    {kMuted, 3, 2, 0, 1, 0},
    {1, 3, 3, 2, 1, 1},
    {kMuted, 5, 7, 7, 6, 5},
}};

// Scales the summed strings to a DI level: the hardest strummed chords peak near 0.6 (-4 dBFS).
constexpr double kDiGain = 0.33;

// Equal temperament from MIDI numbers, with note 69 at 440 Hz. String 0, fret 0 is note 40, so
// 440·2^(-29/12) ≈ 82.4 Hz. string must be 0 to 5.
double fretFrequency(int string, int fret)
{
    const int midiNote = kOpenStringNotes[static_cast<std::size_t>(string)] + fret;
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// Writes the score, phrase after phrase, in a fixed rotation so even a short part has each kind.
class Performance {
public:
    explicit Performance(Random& randomChoices)
        : random(randomChoices)
    { }

    std::vector<PluckedNote> notes;
    struct Sweep {
        double startSeconds, seconds, amplitude;
    };
    std::vector<Sweep> sweeps;

    void play(double totalSeconds)
    {
        double t = 0.1;
        // Each phrase returns the time it ends. A phrase started just before totalSeconds may run
        // past it; addPluckedNote and addSweep drop whatever falls outside the buffer.
        for (int phrase = 0; t < totalSeconds; ++phrase) {
            switch (phrase % 7) {
            case 0:
                t = singleNotes(t);
                break;
            case 1:
                t = chords(t);
                break;
            case 2:
                t = palmMutes(t);
                break;
            case 3:
                t = dynamics(t);
                break;
            case 5:
                t = sweep(t);
                break;
            // Phrases 4 and 6 reach here, so two of every seven phrases are a pause of 0.4 to 1 s.
            default:  // silence
                t += random.between(0.4, 1.0);
                break;
            }
        }
    }

private:
    Random& random;

    double singleNotes(double t)
    {
        // 6 to 11 notes on frets 0 to 15, each held 10% longer than its step so that it overlaps
        // the next onset.
        const int count = 6 + random.below(6);
        for (int i = 0; i < count; ++i) {
            const double length = random.between(0.12, 0.5);
            const int string = random.below(kStrings);
            notes.push_back(
                {t, fretFrequency(string, random.below(16)), length * 1.1, random.between(0.2, 0.9), false});
            t += length;
        }
        return t + 0.3;
    }

    void strum(double t, const ChordShape& shape, double velocity, double hold, bool upwards)
    {
        // Successive sounded strings start 6 to 16 ms apart, and each is held that much less, so
        // all of them stop together at t + hold. Muted strings take no slot.
        const double spacing = random.between(0.006, 0.016);
        int played = 0;
        for (int i = 0; i < kStrings; ++i) {
            const int string = upwards ? kStrings - 1 - i : i;
            const int fret = shape[static_cast<std::size_t>(string)];
            if (fret == kMuted)
                continue;
            const double jitter = random.between(0.9, 1.1);
            notes.push_back({t + spacing * played, fretFrequency(string, fret), hold - spacing * played,
                             std::min(1.0, velocity * jitter), false});
            ++played;
        }
    }

    double chords(double t)
    {
        // Two or three strums, 30% of them starting from the highest string.
        const int strums = 2 + random.below(2);
        for (int i = 0; i < strums; ++i) {
            const double hold = random.between(0.6, 1.8);
            strum(t, kChordShapes[static_cast<std::size_t>(random.below(kChordShapes.size()))],
                  random.between(0.3, 1.0), hold, random.chance(0.3));
            t += hold;
        }
        return t + 0.2;
    }

    double palmMutes(double t)
    {
        // An eighth note at 100 to 160 beats per minute: at 120 this gives 30 / 120 = 0.25 s.
        const double eighth = 30.0 / random.between(100.0, 160.0);
        const int count = 8 + random.below(9);
        const int root = random.below(8);
        const bool powerChord = random.chance(0.5);
        for (int i = 0; i < count; ++i) {
            const double velocity = random.between(0.4, 1.0);
            notes.push_back({t, fretFrequency(0, root), eighth * 0.9, velocity, true});
            if (powerChord)
                notes.push_back({t + 0.004, fretFrequency(1, root + 2), eighth * 0.9, velocity, true});
            t += eighth;
        }
        return t + 0.2;
    }

    // The same note or chord from the softest to the hardest pick, or back.
    double dynamics(double t)
    {
        const int steps = 6;
        const bool louder = random.chance(0.5);
        const bool chord = random.chance(0.5);
        const auto& shape = kChordShapes[static_cast<std::size_t>(random.below(kChordShapes.size()))];
        const int string = random.below(kStrings);
        const int fret = random.below(13);
        for (int i = 0; i < steps; ++i) {
            // Six steps give velocities 0.08, 0.264, 0.448, 0.632, 0.816 and 1.0, in that order or
            // reversed.
            const double fraction = static_cast<double>(louder ? i : steps - 1 - i) / (steps - 1);
            const double velocity = 0.08 + 0.92 * fraction;
            const double hold = 0.5;
            if (chord)
                strum(t, shape, velocity, hold, false);
            else
                notes.push_back({t, fretFrequency(string, fret), hold, velocity, false});
            t += hold;
        }
        return t + 0.2;
    }

    double sweep(double t)
    {
        const double seconds = 1.5;
        // The amplitude is log-uniform between 0.03 and 0.4, so each decade of level is equally
        // likely.
        sweeps.push_back({t, seconds, std::exp(random.between(std::log(0.03), std::log(0.4)))});
        return t + seconds + 0.2;
    }
};

// A logarithmic sine sweep from 40 Hz to 10 kHz with short fades, added to out.
void addSweep(const Performance::Sweep& sweep, double sampleRate, std::vector<double>& out)
{
    constexpr double low = 40.0, high = 10000.0, fadeSeconds = 0.02;
    const auto start = static_cast<long>(std::lround(sweep.startSeconds * sampleRate));
    const auto length = static_cast<long>(std::lround(sweep.seconds * sampleRate));
    // rate = ln(250) / seconds makes the instantaneous frequency low·exp(rate·t) reach 10 kHz at
    // the end; the phase is the integral of that frequency.
    const double rate = std::log(high / low) / sweep.seconds;
    for (long n = 0; n < length && start + n < static_cast<long>(out.size()); ++n) {
        const double time = static_cast<double>(n) / sampleRate;
        const double phase = 2.0 * std::numbers::pi * low * (std::exp(rate * time) - 1.0) / rate;
        // Raised-cosine fades over the first and last 20 ms.
        const double edge = std::min(time, sweep.seconds - time) / fadeSeconds;
        const double fade = edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * edge);
        out[static_cast<std::size_t>(start + n)] += sweep.amplitude * fade * std::sin(phase);
    }
}

}  // namespace

DiPlan planOf(DiPart part)
{
    switch (part) {
    case DiPart::training:
        return {1, 240.0};
    case DiPart::heldOut:
        return {2, 16.0};
    }
    // A value outside the enum gets seed 0 and zero seconds, which gives an empty DI.
    return {0, 0.0};
}

std::vector<float> renderTrainingDi(DiPart part)
{
    const DiPlan plan = planOf(part);
    // 240 s of training material is 11 520 000 samples.
    const auto length = static_cast<std::size_t>(plan.seconds * kFactorySampleRate);
    Random random(plan.seed);
    Performance performance(random);
    // play must finish before any note is rendered: the plucks then continue the same random
    // stream.
    performance.play(plan.seconds);

    std::vector<double> strings(length, 0.0);
    for (const PluckedNote& note : performance.notes)
        addPluckedNote(note, kFactorySampleRate, random, strings);

    // A magnetic pickup: low end thinned, a resonance near 4.5 kHz, steep roll-off above.
    Biquad pickupLow(BiquadCoefficients::highPass(kFactorySampleRate, 70.0, 0.7));
    Biquad pickupHigh(BiquadCoefficients::lowPass(kFactorySampleRate, 4500.0, 1.8));
    std::vector<double> signal(length);
    for (std::size_t n = 0; n < length; ++n)
        signal[n] = kDiGain * pickupHigh.process(pickupLow.process(strings[n]));
    // Sweeps are added after the pickup filters and kDiGain, so their amplitude is their DI level.
    for (const auto& sweep : performance.sweeps)
        addSweep(sweep, kFactorySampleRate, signal);

    std::vector<float> di(length);
    // Clamped to ±1 before conversion to float.
    std::transform(signal.begin(), signal.end(), di.begin(),
                   [](double v) { return static_cast<float>(std::clamp(v, -1.0, 1.0)); });
    return di;
}

}  // namespace VantrelFactory
