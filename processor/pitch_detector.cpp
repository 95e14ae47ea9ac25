#include "processor/pitch_detector.h"

#include <algorithm>
#include <cmath>

namespace {

// A dip below this share of the running mean is a period.
constexpr double periodDipLevel = 0.2;
// A first dip this clean is the period whatever lies beyond it: sampled between two lags, a
// clean dip can read a few thousandths deeper at one multiple than at another.
constexpr double cleanDipLevel = 0.005;
// A dip at twice the lag this much deeper is the true period: the first was the octave.
constexpr double octaveDipRatio = 0.25;
// Quieter than about -70 dBFS RMS is taken as no note: hum and hiss only.
constexpr double silenceRms = 3.0e-4;

int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}

}  // namespace

PitchDetector::PitchDetector(double rate)
    : sampleRate(rate),
      longestPeriod(static_cast<int>(std::ceil(rate / lowestFrequency))),
      shortestPeriod(std::max(2, static_cast<int>(std::floor(rate / highestFrequency)))),
      transform(nextPowerOfTwo(getSearchLength())),
      headSamples(static_cast<size_t>(transform.size())),
      wholeSamples(static_cast<size_t>(transform.size())),
      headReal(static_cast<size_t>(transform.bins())),
      headImaginary(static_cast<size_t>(transform.bins())),
      wholeReal(static_cast<size_t>(transform.bins())),
      wholeImaginary(static_cast<size_t>(transform.bins())),
      correlation(static_cast<size_t>(transform.size())),
      energyBefore(static_cast<size_t>(getSearchLength() + 1)),
      normalised(static_cast<size_t>(longestPeriod + 1))
{ }

std::optional<double> PitchDetector::detect(const float* window) noexcept
{
    const int length = getSearchLength();
    const float* newest = window + (getWindowLength() - length);
    double energy = 0.0;
    for (int i = 0; i < length; ++i) {
        energyBefore[static_cast<size_t>(i)] = energy;
        energy += static_cast<double>(newest[i]) * newest[i];
    }
    energyBefore[static_cast<size_t>(length)] = energy;
    if (std::sqrt(energy / length) < silenceRms)
        return std::nullopt;

    computeDifference(newest);
    const int dip = findPeriodDip();
    if (dip == 0)
        return std::nullopt;

    double period = refinedMinimumNear(window, dip, dip);
    // Each step doubles the multiple while the window holds it; starting from the dip's own
    // vertex, every step lands well within half a period of the next multiple's dip.
    for (int multiple = 2; multiple * period < getSearchLength(); multiple *= 2)
        period = refinedMinimumNear(window, static_cast<int>(std::lround(multiple * period)), period) / multiple;
    return sampleRate / period;
}

void PitchDetector::computeDifference(const float* newest) noexcept
{
    const int length = getSearchLength();
    const int size = transform.size();
    std::fill(headSamples.begin(), headSamples.end(), 0.0f);
    std::fill(wholeSamples.begin(), wholeSamples.end(), 0.0f);
    std::copy_n(newest, longestPeriod, headSamples.begin());
    std::copy_n(newest, length, wholeSamples.begin());
    // The correlation of the head with the whole window at every lag: no lag wraps round, as
    // the head ends longestPeriod before the window does. Single precision is enough here: the
    // transform only finds the dip, which refinedMinimumNear() then measures in the time domain.
    transform.forward(headSamples.data(), headReal.data(), headImaginary.data());
    transform.forward(wholeSamples.data(), wholeReal.data(), wholeImaginary.data());
    for (int bin = 0; bin < transform.bins(); ++bin) {
        const auto k = static_cast<size_t>(bin);
        const float real = wholeReal[k] * headReal[k] + wholeImaginary[k] * headImaginary[k];
        const float imaginary = wholeImaginary[k] * headReal[k] - wholeReal[k] * headImaginary[k];
        wholeReal[k] = real;
        wholeImaginary[k] = imaginary;
    }
    transform.inverse(wholeReal.data(), wholeImaginary.data(), correlation.data());
    const double unscale = 1.0 / size;

    // d(lag) = sum over the head of (x[j] - x[j + lag])^2.
    const auto headEnergy = energyBefore[static_cast<size_t>(longestPeriod)];
    double runningSum = 0.0;
    for (int lag = 0; lag <= longestPeriod; ++lag) {
        const auto shiftedEnergy = energyBefore[static_cast<size_t>(lag + longestPeriod)] -
                                   energyBefore[static_cast<size_t>(lag)];
        const double value =
            std::max(0.0, headEnergy + shiftedEnergy - 2.0 * unscale * correlation[static_cast<size_t>(lag)]);
        runningSum += value;
        normalised[static_cast<size_t>(lag)] = lag == 0 || runningSum <= 0.0 ? 1.0 : value * lag / runningSum;
    }
}

int PitchDetector::findPeriodDip() const noexcept
{
    const auto at = [this](int lag) { return normalised[static_cast<size_t>(lag)]; };
    const auto bottomOfDipFrom = [&](int lag) {
        while (lag < longestPeriod && at(lag + 1) < at(lag))
            ++lag;
        return lag;
    };
    // The depth of a dip between the lags, at the vertex of the parabola through its bottom.
    const auto depthOf = [&](int lag) {
        const double curvature = at(lag - 1) - 2.0 * at(lag) + at(lag + 1);
        if (curvature <= 0.0)
            return at(lag);
        const double slope = at(lag - 1) - at(lag + 1);
        return std::max(0.0, at(lag) - slope * slope / (8.0 * curvature));
    };

    int dip = 0;
    for (int lag = shortestPeriod; lag < longestPeriod; ++lag) {
        if (at(lag) < periodDipLevel) {
            dip = bottomOfDipFrom(lag);
            break;
        }
    }
    if (dip == 0 || dip >= longestPeriod)
        return 0;

    const double depth = depthOf(dip);
    if (depth > cleanDipLevel && 2 * dip + 3 < longestPeriod) {
        // The deepest point within a few samples of twice the lag.
        int octave = 2 * dip;
        for (int lag = 2 * dip - 2; lag <= 2 * dip + 2; ++lag)
            if (at(lag) < at(octave))
                octave = lag;
        octave = bottomOfDipFrom(octave);
        if (octave < longestPeriod && depthOf(octave) < octaveDipRatio * depth)
            dip = octave;
    }
    return dip;
}

double PitchDetector::differenceAt(const float* window, int lag, int span) noexcept
{
    double sum = 0.0;
    for (int j = 0; j < span; ++j) {
        const double step = static_cast<double>(window[j]) - window[j + lag];
        sum += step * step;
    }
    return sum;
}

double PitchDetector::refinedMinimumNear(const float* window, int lag, double period) const noexcept
{
    // Summed over whole half periods: a decaying note otherwise leaves part of a cycle in the
    // sum that pulls the dip sideways, by cents on a low string.
    const double halfPeriod = period / 2.0;
    const int lastLag = getWindowLength() - 2;
    lag = std::clamp(lag, 1, lastLag - 1);
    const int halfPeriods = static_cast<int>((getWindowLength() - lag - 2) / halfPeriod);
    const int span = std::max(1, static_cast<int>(std::lround(halfPeriods * halfPeriod)));
    const auto at = [&](int l) { return differenceAt(window, l, std::min(span, getWindowLength() - l)); };

    // Down to the nearest sampled minimum, then the vertex of the parabola through it and its
    // neighbours.
    double here = at(lag), before = at(lag - 1), after = at(lag + 1);
    while (lag > 1 && before < here) {
        --lag;
        after = here;
        here = before;
        before = at(lag - 1);
    }
    while (lag < lastLag - 1 && after < here) {
        ++lag;
        before = here;
        here = after;
        after = at(lag + 1);
    }
    const double curvature = before - 2.0 * here + after;
    if (curvature <= 0.0)
        return lag;
    return lag + 0.5 * (before - after) / curvature;
}
