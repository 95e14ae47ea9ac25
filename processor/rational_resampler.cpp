/*
 * Designs a Kaiser-windowed sinc low-pass for a pair of rates and runs it as a polyphase filter.
 * design() reduces the ratio by the gcd, sizes the filter with Kaiser's length estimate, and
 * normalises the taps to unity gain at 0 Hz. RationalResampler splits those taps into upFactor
 * phases, reversed and zero-padded to a multiple of the vector width. process() steps through
 * output positions in units of 1/upFactor input, and keeps tapsPerPhase − 1 inputs from one call
 * to the next.
 */
#include "processor/rational_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace {

// Eight partial sums map onto one vector register and let the compiler vectorise the dot
// product without reordering a single sum.
constexpr int vectorWidth = 8;

bool isWholeRate(double rate)
{
    // Only whole rates from 1 Hz to 10 MHz pass, so the int64 casts and the gcd below are exact.
    return rate >= 1.0 && rate <= 1.0e7 && rate == std::round(rate);
}

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    // Each term is the previous one times (x / 2k)², and the loop stops once a term falls below
    // double precision relative to the sum.
    for (int k = 1; term > sum * 1.0e-17; ++k) {
        const double factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }
    return sum;
}

}  // namespace

bool ResamplingFilter::canConvert(double rateA, double rateB)
{
    // Equal rates leave nothing to convert.
    if (!isWholeRate(rateA) || !isWholeRate(rateB) || rateA == rateB)
        return false;
    const auto a = static_cast<std::int64_t>(rateA), b = static_cast<std::int64_t>(rateB);
    const std::int64_t divisor = std::gcd(a, b);
    // For example, 44100 and 48000 have a gcd of 300, which gives 147 and 160, both within
    // maximumFactor.
    return a / divisor <= maximumFactor && b / divisor <= maximumFactor;
}

ResamplingFilter ResamplingFilter::design(double rateA, double rateB)
{
    if (!canConvert(rateA, rateB))
        throw std::invalid_argument("No rational conversion between " + std::to_string(rateA) + " and " +
                                    std::to_string(rateB) + " Hz");
    const auto a = static_cast<std::int64_t>(rateA), b = static_cast<std::int64_t>(rateB);
    const std::int64_t divisor = std::gcd(a, b);
    ResamplingFilter filter;
    filter.upFactor = static_cast<int>(b / divisor);
    filter.downFactor = static_cast<int>(a / divisor);
    // rateA × upFactor equals rateB × downFactor, the least common multiple: 48000 × 147 =
    // 7,056,000 Hz.
    const double commonRate = rateA * filter.upFactor;

    // Below 44.1 kHz the passband keeps the same share of the band.
    const double lowerRate = std::min(rateA, rateB);
    // With a lower rate of 44.1 kHz, this gives a passband of 20000 Hz, a stopband of 24100 Hz and
    // a cutoff of 22050 Hz; at 22.05 kHz it gives 10000, 12050 and 11025 Hz.
    const double passband = std::min(passbandEdge, lowerRate * passbandEdge / 44100.0);
    const double stopband = lowerRate - passband;
    const double cutoff = 0.5 * (passband + stopband);

    // Kaiser's estimate of the length that reaches the attenuation over this transition.
    const double seconds = (stopbandAttenuation - 7.95) / (2.285 * 2.0 * std::numbers::pi * (stopband - passband));
    filter.roundTripDelay = static_cast<int>(std::ceil(seconds * rateA));
    const int length = filter.roundTripDelay * filter.upFactor + 1;

    // Kaiser's beta for attenuations above 50 dB; at 100 dB it is about 10.06.
    const double beta = 0.1102 * (stopbandAttenuation - 8.7);
    const double centre = 0.5 * (length - 1);
    // The sinc's own gain factor is left out, because dividing by the sum below sets the gain.
    const double normalisedCutoff = 2.0 * cutoff / commonRate;
    std::vector<double> taps(static_cast<size_t>(length));
    for (int t = 0; t < length; ++t) {
        const double x = t - centre;
        const double sinc =
            x == 0.0 ? 1.0
                     : std::sin(std::numbers::pi * normalisedCutoff * x) / (std::numbers::pi * normalisedCutoff * x);
        // r runs from −1 to 1 across the window; a one-tap filter would divide by a centre of 0,
        // so it takes 0 instead, and max() keeps sqrt from a slightly negative argument.
        const double r = length > 1 ? x / centre : 0.0;
        taps[static_cast<size_t>(t)] = sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r)));
    }
    const double sum = std::accumulate(taps.begin(), taps.end(), 0.0);
    filter.taps.resize(taps.size());
    std::transform(taps.begin(), taps.end(), filter.taps.begin(),
                   [sum](double tap) { return static_cast<float>(tap / sum); });
    return filter;
}

RationalResampler::RationalResampler(const std::vector<float>& prototype, int up, int down, int maxInputFrames)
    : upFactor(up),
      downFactor(down)
{
    if (up < 1 || down < 1 || maxInputFrames < 1 || prototype.empty())
        throw std::invalid_argument("RationalResampler needs positive factors, frames and taps");
    const int length = static_cast<int>(prototype.size());
    // For a length of 11173 and an upFactor of 147, needed = 77, padded to 80; going back with 160
    // gives 70, padded to 72.
    const int needed = (length + upFactor - 1) / upFactor;
    tapsPerPhase = (needed + vectorWidth - 1) / vectorWidth * vectorWidth;
    // Zero-stuffing by upFactor leaves each phase 1/upFactor of the signal: the taps make it up.
    phaseTaps.assign(static_cast<size_t>(upFactor) * static_cast<size_t>(tapsPerPhase), 0.0f);
    for (int p = 0; p < upFactor; ++p)
        for (int m = 0; m < tapsPerPhase; ++m) {
            // Phase p holds prototype taps p, p + up, p + 2·up, …, stored reversed so that m =
            // tapsPerPhase − 1 meets the newest input and smaller m meet older ones.
            const int tap = p + (tapsPerPhase - 1 - m) * upFactor;
            if (tap < length)
                phaseTaps[static_cast<size_t>(p * tapsPerPhase + m)] =
                    prototype[static_cast<size_t>(tap)] * static_cast<float>(upFactor);
        }
    // Room for the kept inputs plus the largest block, so process() copies without allocating.
    history.assign(static_cast<size_t>(tapsPerPhase - 1 + maxInputFrames), 0.0f);
}

int RationalResampler::maxOutputFrames(int numInputs) const
{
    // ceil(n × up / down) plus one for a position already carried in from the last call: 512
    // inputs at 147/160 give 472.
    const auto outputs = (static_cast<std::int64_t>(numInputs) * upFactor + downFactor - 1) / downFactor;
    return static_cast<int>(outputs) + 1;
}

int RationalResampler::process(const float* input, int numInputs, float* output) noexcept
{
    const int kept = tapsPerPhase - 1;
    // The new block goes after the kept inputs, so a window may reach back into the previous
    // block.
    std::copy_n(input, numInputs, history.begin() + kept);

    int count = 0;
    // newestInput is the index, within this block, of the newest input the next output needs;
    // outputs are produced while that input is available.
    while (newestInput < numInputs) {
        const float* window = history.data() + newestInput;
        const float* taps = phaseTaps.data() + static_cast<std::ptrdiff_t>(phase) * tapsPerPhase;
        float partial[vectorWidth] = {};
        for (int m = 0; m < tapsPerPhase; m += vectorWidth)
            for (int lane = 0; lane < vectorWidth; ++lane)
                partial[lane] += taps[m + lane] * window[m + lane];
        float sum = 0.0f;
        for (const float value : partial)
            sum += value;
        output[count++] = sum;

        // Each output advances by downFactor/upFactor of an input: at 147/160, phase 0 becomes
        // 160, which moves one input on and leaves phase 13.
        phase += downFactor;
        newestInput += phase / upFactor;
        phase %= upFactor;
    }
    // After the loop newestInput is at least numInputs, so it carries into the next block as a
    // non-negative index.
    newestInput -= numInputs;
    // The last kept inputs move to the front for the next call's windows.
    std::copy(history.begin() + numInputs, history.begin() + numInputs + kept, history.begin());
    return count;
}
