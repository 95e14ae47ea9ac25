#pragma once
// Follows the pitch of a tapped signal for the tuner: each update() copies the tap's newest
// window and runs the pitch detector on it, when new samples came since the last update; a
// detector for a new sample rate is built when the tap's rate changes. The readings of a held
// note are averaged over the last few, which steadies the last cent against hiss as a low
// string dies away; a reading far from the one before (a new note) starts afresh.
// One thread, off the audio thread (the tuner's timer on the message thread: a look takes about
// half a millisecond at 48 kHz, three at 192 kHz). update() allocates only when the sample rate
// changed.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "processor/pitch_detector.h"
#include "processor/sample_tap.h"

class PitchTracker {
public:
    // The tap outlives the tracker.
    explicit PitchTracker(const SampleTap& tap);

    // The pitch now, in Hz; nothing while no clear note plays or the tap holds too little yet.
    // Without new samples (the audio stopped) the last answer stands.
    std::optional<double> update();

    static constexpr int averagedReadings = 4;
    // Readings closer than this to the one before belong to the same note.
    static constexpr double sameNoteCents = 10.0;

private:
    void take(std::optional<double> reading);

    const SampleTap& tap;
    std::unique_ptr<PitchDetector> detector;
    std::vector<float> window;
    std::uint64_t analysedCount = 0;
    std::optional<double> pitch;
    std::array<double, averagedReadings> recentReadings {};
    int recentCount = 0;
};
