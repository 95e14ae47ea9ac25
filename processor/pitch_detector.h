#pragma once
// Finds the pitch of a steady tone in a window of samples, for the tuner. The period is the
// first clear dip of the cumulative-mean-normalised difference function (computed through a
// Fourier transform): the first, because every multiple of a period dips as deep; a dip at
// twice that lag which is far deeper still marks a tone whose fundamental is weaker than its
// octave. The dip is then refined by parabolic vertices at ever larger multiples of the period,
// which divides a vertex's error by the multiple, each summed over whole half periods, so that
// a decaying note leaves no part of a cycle in the sum to pull the dip sideways.
// Any thread, one detect() at a time per object. The constructor allocates; detect() does not.
#include <optional>
#include <vector>

#include "nam/convolution/real_fft.h"

class PitchDetector {
public:
    // The range it reads, wider than the tuner's 30 Hz to 1.4 kHz so that a string tuned far
    // off still reads.
    static constexpr double lowestFrequency = 25.0;
    static constexpr double highestFrequency = 2000.0;

    explicit PitchDetector(double sampleRate);

    double getSampleRate() const noexcept { return sampleRate; }
    // How many of the latest samples detect() reads: three of the longest periods. The period
    // is found in the newest two; the whole window refines it.
    int getWindowLength() const noexcept { return 3 * longestPeriod; }

    // The window's pitch in Hz, from getWindowLength() samples, oldest first; nothing when the
    // window is near silence or holds no clear periodic tone.
    std::optional<double> detect(const float* window) noexcept;

private:
    int getSearchLength() const noexcept { return 2 * longestPeriod; }
    void computeDifference(const float* newest) noexcept;
    int findPeriodDip() const noexcept;
    static double differenceAt(const float* window, int lag, int span) noexcept;
    // The lowest point near a lag, between samples, of the difference function summed over
    // whole half periods of the given period.
    double refinedMinimumNear(const float* window, int lag, double period) const noexcept;

    double sampleRate;
    int longestPeriod;
    int shortestPeriod;
    nam::convolution::RealFft transform;
    std::vector<float> headSamples;   // the first longestPeriod samples, zero-padded
    std::vector<float> wholeSamples;  // the newest two longest periods, zero-padded
    std::vector<float> headReal, headImaginary, wholeReal, wholeImaginary;  // their spectra
    std::vector<float> correlation;   // of the head with the whole, at every lag (unscaled)
    std::vector<double> energyBefore;         // sum of squares of those samples before each index
    std::vector<double> normalised;           // d(lag) over its running mean, lag 0 ... longestPeriod
};
