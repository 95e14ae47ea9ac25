/*
 * Turns a mono impulse response at its file rate into scaled convolution taps at the processing
 * rate, then runs them through a partitioned convolver. The constructor resamples the response, or
 * truncates it when the rates match. It scales the taps by a gain inverse to the rate and sizes
 * one output buffer per channel. process() convolves channel 0 once and copies the result to the
 * other channels. Rebuilding for another rate starts again from the kept raw samples, so
 * resampling never compounds.
 */
#include "processor/ir_convolver.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "nam/kernels/catmull_rom.h"

namespace {
// 48 000 × 10^(-18/20): -18 dB at 48 kHz, and the same loudness at other rates.
constexpr double gainTimesRate = 6042.841976612003;

std::vector<float> resampleToTarget(const std::vector<float>& raw, double rawRate, double targetRate)
{
    if (rawRate == targetRate)
        return {raw.begin(), raw.begin() + std::min<std::ptrdiff_t>(IRConvolver::maximumLength, std::ssize(raw))};
    // The zero before and after give the interpolation a neighbour at both ends.
    std::vector<float> padded;
    padded.reserve(raw.size() + 2);
    padded.push_back(0.0f);
    padded.insert(padded.end(), raw.begin(), raw.end());
    padded.push_back(0.0f);
    return resampleCubic(padded, rawRate, targetRate, 0.0, IRConvolver::maximumLength);
}
}  // namespace

long long IRConvolver::sourceFramesNeeded(double rawSampleRate)
{
    // Two more for the interpolation's neighbours past the last tap.
    return static_cast<long long>(std::ceil(maximumLength * rawSampleRate / lowestSampleRate)) + 2;
}

std::vector<float> resampleCubic(const std::vector<float>& x, double inputRate, double outputRate, double startTime,
                                 std::size_t maximumOutputLength)
{
    if (startTime < 0.0)
        throw std::runtime_error("Starting time must be non-negative");
    std::vector<float> result;
    const auto n = static_cast<long long>(x.size());
    if (n < 2)
        return result;
    const double period = 1.0 / inputRate;
    const double end = period * static_cast<double>(n - 1);
    const auto at = [&](long long index) { return static_cast<double>(x[static_cast<size_t>(index)]); };
    result.reserve(std::min(maximumOutputLength, static_cast<size_t>(std::ceil(end * outputRate)) + 1));
    // Time starts one input period in and stops before the last input sample. With
    // resampleToTarget's zero padding, that spans the raw response from its first sample on.
    for (double t = period + startTime; t < end && result.size() < maximumOutputLength; t += 1.0 / outputRate) {
        // k is the input sample at or before t, and u is the fraction of the way towards k+1.
        // Neighbour indices are clamped, so edge samples repeat at both ends.
        const long long k = std::min(static_cast<long long>(std::floor(t / period)), n - 1);
        const double u = (t - static_cast<double>(k) * period) / period;
        const double value =
            nam::catmull_rom(at(k > 0 ? k - 1 : 0), at(k), at(std::min(k + 1, n - 1)), at(std::min(k + 2, n - 1)), u);
        result.push_back(static_cast<float>(value));
    }
    return result;
}

IRConvolver::IRConvolver(std::vector<float> raw, double rawRate, double targetRate, int numChannels, int maxBlock)
    : rawSamples(std::move(raw)),
      rawSampleRate(rawRate),
      targetSampleRate(targetRate),
      maxBlockSize(std::max(1, maxBlock))
{
    std::vector<float> resampled = resampleToTarget(rawSamples, rawSampleRate, targetSampleRate);
    const size_t length = std::min<size_t>(maximumLength, resampled.size());
    // At 96 kHz the gain is 6042.84 / 96000 ≈ 0.063, half the 48 kHz value of about 0.126, so
    // twice as many taps per second keep the same loudness.
    const double gain = gainTimesRate / targetSampleRate;
    weights.resize(length);
    for (size_t i = 0; i < length; ++i)
        weights[i] = static_cast<float>(gain * resampled[i]);
    if (!weights.empty())
        convolver =
            std::make_unique<nam::convolution::PartitionedConvolver>(std::span<const float>(weights), maxBlockSize);

    // At least one output buffer exists, so process() can always write outputs[0], even for a zero
    // channel count.
    outputs.assign(static_cast<size_t>(std::max(1, numChannels)),
                   std::vector<float>(static_cast<size_t>(maxBlockSize)));
    outputPointers.resize(outputs.size());
}

IRConvolver::IRConvolver(const IRConvolver& other, double targetRate, int numChannels, int maxBlock)
    : IRConvolver(other.rawSamples, other.rawSampleRate, targetRate, numChannels, maxBlock)
{ }

float** IRConvolver::process(float** inputs, int numChannels, int numFrames) noexcept
{
    float* first = outputs[0].data();
    if (convolver)
        convolver->process(inputs[0], first, numFrames);
    else
        std::fill_n(first, numFrames, 0.0f);
    for (int c = 1; c < numChannels; ++c)
        std::copy_n(first, numFrames, outputs[static_cast<size_t>(c)].data());
    // The returned array lists every buffer built at construction, and the pointers are set again
    // on each call.
    for (size_t c = 0; c < outputs.size(); ++c)
        outputPointers[c] = outputs[c].data();
    return outputPointers.data();
}
