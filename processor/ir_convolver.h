#pragma once
// The cabinet stage: convolves channel 0 of a block with an impulse response read from a
// file, resampled to the processing rate, truncated to 8192 taps and scaled by -18 dB at
// 48 kHz (proportionally at other rates); every output channel carries the result.
// Construction resamples and allocates everything (never on the audio thread);
// process() neither allocates nor frees and adds no latency.
#include <cstdint>
#include <memory>
#include <vector>

#include "nam/convolution/partitioned_convolver.h"

class IRConvolver {
public:
    static constexpr int maximumLength = 8192;
    // Files outside these rates are refused; the lowest also bounds how much of a file can
    // ever reach the taps.
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 768000.0;
    static constexpr std::uint64_t maximumFileBytes = std::uint64_t {256} << 20;

    // The leading frames of a response at rawSampleRate that can reach the kept taps at any
    // processing rate from lowestSampleRate up.
    static long long sourceFramesNeeded(double rawSampleRate);

    IRConvolver(std::vector<float> rawSamples, double rawSampleRate, double targetSampleRate, int numChannels,
                int maxBlockSize);
    // The same impulse response for another processing rate or block shape.
    IRConvolver(const IRConvolver& other, double targetSampleRate, int numChannels, int maxBlockSize);

    // Reads input channel 0 only; writes it to numChannels outputs. At most the channels and
    // frames it was constructed for.
    float** process(float** inputs, int numChannels, int numFrames) noexcept;

    double getTargetSampleRate() const { return targetSampleRate; }
    int getNumChannels() const { return static_cast<int>(outputs.size()); }
    int getMaxBlockSize() const { return maxBlockSize; }
    // The scaled taps in playing order (tap 0 first).
    const std::vector<float>& getWeights() const { return weights; }

private:
    std::vector<float> rawSamples;
    double rawSampleRate;
    double targetSampleRate;
    int maxBlockSize;
    std::vector<float> weights;
    std::unique_ptr<nam::convolution::PartitionedConvolver> convolver;  // absent without taps
    std::vector<std::vector<float>> outputs;
    std::vector<float*> outputPointers;
};

// Catmull-Rom resampling of x from inputRate to outputRate, starting startTime seconds
// after the second input sample, at most maximumOutputLength samples. Throws std::runtime_error
// for a negative start time.
std::vector<float> resampleCubic(const std::vector<float>& x, double inputRate, double outputRate, double startTime,
                                 std::size_t maximumOutputLength = SIZE_MAX);
