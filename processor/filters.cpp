/*
 * Computes filter coefficients from frequency, Q, gain and sample rate, and runs the filters one
 * sample at a time. tune() stores the values and dispatches on the stored type to one compute
 * method per response. Second-order responses use cosine and alpha terms of the bilinear
 * transform; first-order ones use the prewarped tangent of πf/fs. Retuning changes only the
 * coefficients and keeps the x and y history, so a filter can be retuned mid-stream without a
 * reset.
 */
#include "processor/filters.h"

#include <cmath>

namespace ZelvoDSP {

void BaseFilter::setParameters(int newType, float newFrequency, float newQ, float gainDb, double newSampleRate)
{
    type = newType;
    tune(newFrequency, newQ, gainDb, newSampleRate);
}

void BaseFilter::tune(float newFrequency, float newQ, float gainDb, double newSampleRate)
{
    frequency = newFrequency;
    // A first-order filter reports Q -1 whatever is passed, as its constructor sets.
    q = order() == FirstOrder ? -1.0f : newQ;
    gain = gainDb;
    sampleRate = newSampleRate;
    computeCoefficients();
}

void BaseFilter::computeCoefficients()
{
    switch (type) {
    case LowPass:
        computeLowPass();
        break;
    case HighPass:
        computeHighPass();
        break;
    case AllPass:
        computeAllPass();
        break;
    case LowShelf:
        computeLowShelf();
        break;
    case HighShelf:
        computeHighShelf();
        break;
    case Peaking:
        computePeaking();
        break;
    default:
        break;  // Undefined, BandPass and Notch keep the previous coefficients
    }
}

float SecondOrderFilter::process(float sample) noexcept
{
    // Direct form I: the output uses two past inputs and two past outputs, and the shifts below
    // move that history along by one sample.
    const float y = b0 * sample + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    y2 = y1;
    x1 = sample;
    y1 = y;
    return y;
}

void SecondOrderFilter::processBlock(float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = process(samples[i]);
}

SecondOrderFilter::Terms SecondOrderFilter::terms() const
{
    // 6.2831855f is 2π in float, so omega is the angular frequency per sample: 1000 Hz at 48 kHz
    // gives about 0.1309, and with Q 0.7071 alpha = sin(omega)/(2Q) ≈ 0.0923.
    const float omega = 6.2831855f * frequency / static_cast<float>(sampleRate);
    return {std::cos(omega), std::sin(omega) / (2.0f * q)};
}

void SecondOrderFilter::setNormalised(float nb0, float nb1, float nb2, float a0, float na1, float na2)
{
    // Dividing every term by a0 lets process() run without a leading output coefficient.
    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    a1 = na1 / a0;
    a2 = na2 / a0;
}

void SecondOrderFilter::setPassThrough()
{
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
}

void SecondOrderFilter::computeLowPass()
{
    // Past half the sample rate the low-pass becomes a pass-through instead of being computed from
    // the out-of-range frequency.
    if (aboveNyquist())
        return setPassThrough();
    const auto [c, alpha] = terms();
    setNormalised((1.0f - c) / 2.0f, 1.0f - c, (1.0f - c) / 2.0f, 1.0f + alpha, -2.0f * c, 1.0f - alpha);
}

void SecondOrderFilter::computeHighPass()
{
    if (aboveNyquist())
        return setPassThrough();
    const auto [c, alpha] = terms();
    setNormalised((1.0f + c) / 2.0f, -(1.0f + c), (1.0f + c) / 2.0f, 1.0f + alpha, -2.0f * c, 1.0f - alpha);
}

void SecondOrderFilter::computeAllPass()
{
    if (aboveNyquist())
        return setPassThrough();
    const auto [c, alpha] = terms();
    setNormalised(1.0f - alpha, -2.0f * c, 1.0f + alpha, 1.0f + alpha, -2.0f * c, 1.0f - alpha);
}

void SecondOrderFilter::computeLowShelf()
{
    const auto [c, alpha] = terms();
    // A is the square root of the linear gain: +6 dB gives 10^(6/40) ≈ 1.413, so the shelf's gain
    // A² is about 2.0.
    const float A = std::pow(10.0f, gain / 40.0f);
    const float beta = 2.0f * std::sqrt(A) * alpha;
    setNormalised(A * ((A + 1.0f) - (A - 1.0f) * c + beta), 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c),
                  A * ((A + 1.0f) - (A - 1.0f) * c - beta), (A + 1.0f) + (A - 1.0f) * c + beta,
                  -2.0f * ((A - 1.0f) + (A + 1.0f) * c), (A + 1.0f) + (A - 1.0f) * c - beta);
}

void SecondOrderFilter::computeHighShelf()
{
    const auto [c, alpha] = terms();
    const float A = std::pow(10.0f, gain / 40.0f);
    const float beta = 2.0f * std::sqrt(A) * alpha;
    setNormalised(A * ((A + 1.0f) + (A - 1.0f) * c + beta), -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c),
                  A * ((A + 1.0f) + (A - 1.0f) * c - beta), (A + 1.0f) - (A - 1.0f) * c + beta,
                  2.0f * ((A - 1.0f) - (A + 1.0f) * c), (A + 1.0f) - (A - 1.0f) * c - beta);
}

void SecondOrderFilter::computePeaking()
{
    const auto [c, alpha] = terms();
    const float A = std::pow(10.0f, gain / 40.0f);
    // At 0 dB A is 1, so numerator and denominator match and the peak passes the signal unchanged.
    setNormalised(1.0f + alpha * A, -2.0f * c, 1.0f - alpha * A, 1.0f + alpha / A, -2.0f * c, 1.0f - alpha / A);
}

float FirstOrderFilter::process(float sample) noexcept
{
    const float y = b0 * sample + b1 * x1 - a1 * y1;
    x1 = sample;
    y1 = y;
    return y;
}

void FirstOrderFilter::processBlock(float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = process(samples[i]);
}

double FirstOrderFilter::warpedFrequency() const
{
    // Prewarping: k = tan(πf/fs), so a cutoff at a quarter of the rate, such as 12 kHz at 48 kHz,
    // gives k = 1.
    return std::tan(3.141592653589793 * static_cast<double>(frequency) / sampleRate);
}

void FirstOrderFilter::setPassThrough()
{
    b0 = 1.0f;
    b1 = a1 = 0.0f;
}

void FirstOrderFilter::computeLowPass()
{
    if (aboveNyquist())
        return setPassThrough();
    const double k = warpedFrequency();
    // At k = 1 this gives b0 = b1 = 0.5 and a1 = 0, which averages the current and previous input.
    b0 = b1 = static_cast<float>(k / (k + 1.0));
    a1 = static_cast<float>((k - 1.0) / (k + 1.0));
}

void FirstOrderFilter::computeHighPass()
{
    if (aboveNyquist())
        return setPassThrough();
    const double k = warpedFrequency();
    b0 = static_cast<float>(1.0 / (k + 1.0));
    // With b1 = -b0 a constant input cancels, so DC is removed.
    b1 = -b0;
    a1 = static_cast<float>((k - 1.0) / (k + 1.0));
}

void FirstOrderFilter::computeAllPass()
{
    if (aboveNyquist())
        return setPassThrough();
    const double k = warpedFrequency();
    b0 = static_cast<float>((k - 1.0) / (k + 1.0));
    b1 = 1.0f;
    // Because a1 equals b0 and b1 is 1, the magnitude is 1 at every frequency and only the phase
    // changes.
    a1 = b0;
}

}  // namespace ZelvoDSP
