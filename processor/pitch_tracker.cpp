/*
 * Turns the tap's newest samples into a steadied pitch. update() rebuilds the detector and window
 * whenever the tap's rate changes, and copies a window only when the written count has moved since
 * the last analysis. Each reading goes to take(), which averages consecutive readings that stay
 * within sameNoteCents of the previous reading. A missing reading clears both the average and the
 * answer.
 */
#include "processor/pitch_tracker.h"

#include <algorithm>
#include <cmath>
#include <numeric>

PitchTracker::PitchTracker(const SampleTap& tapToFollow)
    : tap(tapToFollow)
{ }

std::optional<double> PitchTracker::update()
{
    const double sampleRate = tap.getSampleRate();
    // A rate of zero or below means the tap has not been prepared, and no detector can be built
    // for it.
    if (sampleRate <= 0.0) {
        take(std::nullopt);
        return pitch;
    }
    if (detector == nullptr || detector->getSampleRate() != sampleRate) {
        detector = std::make_unique<PitchDetector>(sampleRate);
        window.resize(static_cast<size_t>(detector->getWindowLength()));
        // Readings taken at the old rate must not mix into the new average.
        take(std::nullopt);
    }

    const auto writtenCount = tap.getWrittenCount();
    // An unchanged count would analyse the same samples again, so the last answer stands.
    if (writtenCount == analysedCount)
        return pitch;
    // Fails when the tap holds fewer samples than a window or was overwritten during the copy;
    // analysedCount is left as it was, so the next update tries again.
    if (!tap.copyLatest(window.data(), static_cast<int>(window.size()))) {
        take(std::nullopt);
        return pitch;
    }
    analysedCount = writtenCount;
    take(detector->detect(window.data()));
    return pitch;
}

void PitchTracker::take(std::optional<double> reading)
{
    if (!reading) {
        recentCount = 0;
        pitch = std::nullopt;
        return;
    }
    // The comparison is against the last reading, not the average: after 110 Hz, a reading of
    // 110.5 Hz is about 7.9 cents off and joins the average, while 116.5 Hz is about 99 cents off
    // and starts afresh.
    const bool sameNote = recentCount > 0 &&
                          std::abs(1200.0 * std::log2(*reading / recentReadings[static_cast<size_t>(recentCount - 1)])) <
                              sameNoteCents;
    if (!sameNote)
        recentCount = 0;
    // When full, the oldest reading is rotated to the end and overwritten, so at most
    // averagedReadings (4) values are averaged.
    if (recentCount == averagedReadings) {
        std::rotate(recentReadings.begin(), recentReadings.begin() + 1, recentReadings.end());
        --recentCount;
    }
    recentReadings[static_cast<size_t>(recentCount++)] = *reading;
    pitch = std::accumulate(recentReadings.begin(), recentReadings.begin() + recentCount, 0.0) / recentCount;
}
