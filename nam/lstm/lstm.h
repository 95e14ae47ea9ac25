#pragma once
// The recurrent model: a stack of LSTM layers stepped once per sample and a linear head from the
// last hidden state to the outputs. Its state starts from the values stored in the file.
// Audio thread: process() allocates nothing (everything is sized at construction).
#include <vector>

#include "nam/kernels/cache_aligned.h"
#include "nam/lstm/lstm_cell.h"
#include "nam/model/dsp.h"

namespace nam::lstm {

// Number of weights a file must hold for this shape.
long lstm_weight_count(int num_layers, int input_size, int hidden_size, int out_channels);

class LSTM : public DSP {
public:
    // Throws std::runtime_error when input_size differs from in_channels, a size is negative or
    // above its limit (kMaxChannels, kMaxLayers), the expected sample rate is neither -1 nor within
    // (0, kMaxSampleRate], or the weight count differs from lstm_weight_count (rather than reading
    // past the list).
    LSTM(int in_channels, int out_channels, int num_layers, int input_size, int hidden_size,
         const std::vector<float>& weights, double expected_sample_rate);

    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    // Half a second at the training rate, 1 when the rate is unknown.
    int PrewarmSamples() override;

private:
    // Runs each layer over a chunk of at most kChunkFrames before the next, which gives the same
    // result as stepping the whole stack per sample: a layer only sees earlier layers' outputs.
    static constexpr int kChunkFrames = 64;
    void process_chunk(const float* const* input, float* const* output, int offset, int frames);

    int hidden_size;
    std::vector<float> head_weights;  // out_channels x H, row-major
    std::vector<float> head_bias;
    std::vector<LSTMCell> layers;
    CacheAlignedFloats chunk_inputs;  // kChunkFrames x in_channels, frame after frame
    CacheAlignedFloats chunk_hidden;  // kChunkFrames x H, frame after frame
};

}  // namespace nam::lstm
