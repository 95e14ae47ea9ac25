#include "tools/factory/plucked_string.h"

#include <algorithm>
#include <cmath>

#include "tools/factory/biquad.h"

namespace VantrelFactory {

namespace {

// Seconds for the ringing string to fall by 60 dB: low strings ring longer.
double ringTime(const PluckedNote& note)
{
    if (note.palmMuted)
        return 0.18;
    return std::clamp(3.0 * std::pow(110.0 / note.frequency, 0.4), 1.2, 4.0);
}

constexpr double kDampedRingTime = 0.05;
constexpr double kDampedTailSeconds = 0.15;

}  // namespace

void addPluckedNote(const PluckedNote& note, double sampleRate, Random& random, std::vector<double>& out)
{
    const auto start = static_cast<long>(std::lround(note.startSeconds * sampleRate));
    if (start < 0 || start >= static_cast<long>(out.size()))
        return;
    const long held = std::lround(note.holdSeconds * sampleRate);
    const long length =
        std::min(static_cast<long>(out.size()) - start, held + std::lround(kDampedTailSeconds * sampleRate));

    // The loop's averaging filter delays by half a sample, so the line is that much shorter.
    const double period = sampleRate / note.frequency;
    const double lineDelay = period - 0.5;

    // Excitation: one period of noise, darker for soft picks and palm mutes, minus a copy
    // delayed by the pick's distance from the bridge (the notches of a real pick position).
    const auto burstLength = static_cast<long>(std::lround(period));
    double brightness = 1200.0 + 7000.0 * note.velocity * note.velocity;
    if (note.palmMuted)
        brightness *= 0.5;
    Biquad pickTone(BiquadCoefficients::onePoleLowPass(sampleRate, brightness));
    std::vector<double> burst(static_cast<std::size_t>(burstLength));
    for (double& sample : burst)
        sample = pickTone.process(random.between(-1.0, 1.0));
    const auto pickOffset = static_cast<long>(std::lround(random.between(0.1, 0.3) * period));
    const double amplitude = std::pow(std::max(note.velocity, 0.05), 1.3);

    const double ringing = std::pow(10.0, -3.0 / (ringTime(note) * note.frequency));
    const double damped = std::pow(10.0, -3.0 / (kDampedRingTime * note.frequency));

    std::vector<double> string(static_cast<std::size_t>(length), 0.0);
    auto delayed = [&](double position) {
        if (position < 0.0)
            return 0.0;
        const auto index = static_cast<long>(position);
        const double fraction = position - static_cast<double>(index);
        const double next = index + 1 < length ? string[static_cast<std::size_t>(index + 1)] : 0.0;
        return string[static_cast<std::size_t>(index)] * (1.0 - fraction) + next * fraction;
    };
    for (long n = 0; n < length; ++n) {
        double excitation = 0.0;
        if (n < burstLength) {
            excitation = burst[static_cast<std::size_t>(n)];
            if (n >= pickOffset)
                excitation -= burst[static_cast<std::size_t>(n - pickOffset)];
        }
        const double position = static_cast<double>(n) - lineDelay;
        const double loss = n < held ? ringing : damped;
        const double fed = 0.5 * (delayed(position) + delayed(position - 1.0));
        string[static_cast<std::size_t>(n)] = amplitude * excitation + loss * fed;
        out[static_cast<std::size_t>(start + n)] += string[static_cast<std::size_t>(n)];
    }
}

}  // namespace VantrelFactory
