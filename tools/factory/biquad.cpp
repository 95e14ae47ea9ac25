/*
 * Designs filter coefficients for the Biquad. Each factory turns the frequency into radians per
 * sample, builds the six coefficients of the transfer function, then passes them to `normalised`.
 * `normalised` divides by a0, so `Biquad::process` can work with a0 taken as 1. Shelves use a
 * fixed Q. The one-pole designs leave b2 and a2 at zero.
 */
#include "tools/factory/biquad.h"

#include <cmath>
#include <numbers>

namespace VantrelFactory {

namespace {

// a0 is dropped after dividing every other coefficient by it.
BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double angularFrequency(double sampleRate, double frequency)
{
    // Example: 1 kHz at 48 kHz gives 2π / 48 ≈ 0.131 rad per sample.
    return 2.0 * std::numbers::pi * frequency / sampleRate;
}

// Shelves with slope 1: the steepest that still has no overshoot.
constexpr double kShelfQ = 1.0 / std::numbers::sqrt2;

}  // namespace

BiquadCoefficients BiquadCoefficients::lowPass(double sampleRate, double frequency, double q)
{
    const double w = angularFrequency(sampleRate, frequency);
    // A higher Q gives a smaller alpha and a narrower response.
    const double alpha = std::sin(w) / (2.0 * q);
    const double cosW = std::cos(w);
    return normalised((1.0 - cosW) / 2.0, 1.0 - cosW, (1.0 - cosW) / 2.0, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
}

BiquadCoefficients BiquadCoefficients::highPass(double sampleRate, double frequency, double q)
{
    const double w = angularFrequency(sampleRate, frequency);
    const double alpha = std::sin(w) / (2.0 * q);
    const double cosW = std::cos(w);
    return normalised((1.0 + cosW) / 2.0, -(1.0 + cosW), (1.0 + cosW) / 2.0, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
}

BiquadCoefficients BiquadCoefficients::peak(double sampleRate, double frequency, double q, double gainDb)
{
    const double w = angularFrequency(sampleRate, frequency);
    const double alpha = std::sin(w) / (2.0 * q);
    const double cosW = std::cos(w);
    // The square root of the linear gain. Example: +6 dB gives a ≈ 1.41, and the peak's centre
    // gain is a² ≈ 2.
    const double a = std::pow(10.0, gainDb / 40.0);
    return normalised(1.0 + alpha * a, -2.0 * cosW, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosW, 1.0 - alpha / a);
}

BiquadCoefficients BiquadCoefficients::lowShelf(double sampleRate, double frequency, double gainDb)
{
    const double w = angularFrequency(sampleRate, frequency);
    const double a = std::pow(10.0, gainDb / 40.0);
    // Fixed Q, so the shelves take no width argument.
    const double alpha = std::sin(w) / (2.0 * kShelfQ);
    const double cosW = std::cos(w);
    // Depends on `a`, so the shelf's corner shape follows its gain.
    const double root = 2.0 * std::sqrt(a) * alpha;
    return normalised(a * ((a + 1.0) - (a - 1.0) * cosW + root), 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW),
                      a * ((a + 1.0) - (a - 1.0) * cosW - root), (a + 1.0) + (a - 1.0) * cosW + root,
                      -2.0 * ((a - 1.0) + (a + 1.0) * cosW), (a + 1.0) + (a - 1.0) * cosW - root);
}

BiquadCoefficients BiquadCoefficients::highShelf(double sampleRate, double frequency, double gainDb)
{
    const double w = angularFrequency(sampleRate, frequency);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = std::sin(w) / (2.0 * kShelfQ);
    const double cosW = std::cos(w);
    const double root = 2.0 * std::sqrt(a) * alpha;
    return normalised(a * ((a + 1.0) + (a - 1.0) * cosW + root), -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW),
                      a * ((a + 1.0) + (a - 1.0) * cosW - root), (a + 1.0) - (a - 1.0) * cosW + root,
                      2.0 * ((a - 1.0) - (a + 1.0) * cosW), (a + 1.0) - (a - 1.0) * cosW - root);
}

BiquadCoefficients BiquadCoefficients::onePoleLowPass(double sampleRate, double frequency)
{
    // k = tan(w / 2). Example: a frequency of a quarter of the sample rate gives w = π/2 and k =
    // 1. That yields b0 = b1 = 0.5 and a1 = 0 after dividing by 1 + k = 2.
    const double k = std::tan(angularFrequency(sampleRate, frequency) / 2.0);
    return normalised(k, k, 0.0, 1.0 + k, k - 1.0, 0.0);
}

BiquadCoefficients BiquadCoefficients::onePoleHighPass(double sampleRate, double frequency)
{
    const double k = std::tan(angularFrequency(sampleRate, frequency) / 2.0);
    // The numerator 1, -1 puts a zero at DC.
    return normalised(1.0, -1.0, 0.0, 1.0 + k, k - 1.0, 0.0);
}

}  // namespace VantrelFactory
