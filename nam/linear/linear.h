#pragma once
// The finite-impulse-response model: each output channel is a bias plus an input channel convolved
// with a stored impulse response. Reset resamples the responses to the processing rate and picks
// direct convolution (short responses) or the zero-latency partitioned FFT convolution.
// Reset and SetMaxBufferSize allocate; process allocates nothing for blocks up to the size given
// to them. One thread at a time.
#include <memory>
#include <vector>

#include "nam/convolution/partitioned_convolver.h"
#include "nam/linear/linear_implementation.h"
#include "nam/model/dsp.h"

namespace nam {

class Linear : public Buffer {
public:
    // Channel layouts: in == out (one response shared by every channel, one bias), in == 1 (one
    // response and bias per output) or out == 1 (one response per input, lanes summed, one bias).
    // weights = every response (receptive_field taps each, tap 0 for the current sample), then the biases.
    Linear(int in_channels, int out_channels, int receptive_field, bool bias, const std::vector<float>& weights,
           linear::LinearImplementation implementation, double expected_sample_rate);

    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    bool ResamplesInternally() const override;
    void Reset(double sampleRate, int maxBufferSize) override;
    void SetMaxBufferSize(int maxBufferSize) override;

    linear::LinearImplementation GetActiveImplementation() const { return active_implementation; }
    // The responses in use, at the processing rate after Reset.
    const std::vector<std::vector<float>>& GetImpulseResponses() const { return irs; }

private:
    struct Lane {
        int input;
        int response;
        int output;
    };

    // Builds everything for these responses first, then commits, so a failure changes nothing.
    void configure(std::vector<std::vector<float>> responses, int maxBufferSize);
    void convolve_direct(float* const* output, int num_frames);

    std::vector<std::vector<float>> reversed_irs;
    std::vector<float> biases;
    std::vector<std::vector<float>> source_irs;
    std::vector<std::vector<float>> irs;
    linear::LinearImplementation requested_implementation;
    linear::LinearImplementation active_implementation = linear::LinearImplementation::Direct;
    // Chosen when the model is built; the convolvers made by every later Reset keep it.
    bool wide_spectra;
    std::vector<Lane> lanes;
    // One convolver per lane while the partitioned path is active, else empty.
    std::vector<std::unique_ptr<convolution::PartitionedConvolver>> convolvers;
};

}  // namespace nam
