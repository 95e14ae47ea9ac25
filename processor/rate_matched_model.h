#pragma once
// A model played at the sample rate it was captured at: the device's signal is converted to
// the model's rate, the model runs there, and its output comes back to the device rate, with
// a fixed delay of latencySamples() device samples. When the device already runs at the
// model's rate the model plays directly and the delay is 0.
// Loader or message thread (with the audio thread not processing): construction and Reset(),
// which build the converters and size every buffer. Audio thread: process(), which neither
// allocates nor waits, for blocks of at most the size given to Reset().
#include <memory>
#include <vector>

#include "nam/model/dsp.h"
#include "processor/rational_resampler.h"

class RateMatchedModel : public nam::DSP {
public:
    // Whether playing a model at its own rate changes anything it would not do itself: it
    // declares its rate and does not adapt to the device's (linear models, .wav files among
    // them, resample their own taps).
    static bool isMatchable(const nam::DSP& model);

    // Takes over a matchable model, with its loudness and levels.
    explicit RateMatchedModel(std::unique_ptr<nam::DSP> capturedModel);

    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    // The device's rate and block size; the model is reset at its own rate (prewarming as it
    // is set to) for the longest block the converter hands it.
    void Reset(double sampleRate, int maxBufferSize) override;
    void SetPrewarmOnReset(bool flag) override;

    // Device samples between an input and the output it gives, fixed from Reset() on.
    int latencySamples() const { return latency; }

private:
    std::unique_ptr<nam::DSP> model;
    int latency = 0;
    // Empty when the device runs at the model's rate.
    std::vector<RationalResampler> toModelRate;  // one per model input
    std::vector<RationalResampler> fromModelRate;  // one per model output
    std::vector<std::vector<float>> modelInput, modelOutput;
    std::vector<float*> modelInputPointers, modelOutputPointers;
    // Converted output waiting for its block: the converter back may run a sample or two
    // ahead of the device.
    std::vector<std::vector<float>> pending;
    int pendingCount = 0;
};
