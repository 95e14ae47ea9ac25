/*
 * Builds and runs the recurrent model. lstm_weight_count sizes the flat weight list; the
 * constructor validates every size and the rate before walking that list. One iterator is handed
 * to each LSTMCell in turn, and each cell consumes its share before the head weights and bias take
 * what remains. process cuts a block into chunks of at most kChunkFrames. Per chunk, process_chunk
 * interleaves the input, runs every layer over the whole chunk, then applies the linear head for
 * each output channel.
 */
#include "nam/lstm/lstm.h"

#include <Eigen/Core>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "nam/loading/config_values.h"

namespace nam::lstm {

long lstm_weight_count(int num_layers, int input_size, int hidden_size, int out_channels)
{
    long count = 0;
    for (int layer = 0; layer < num_layers; ++layer)
        count += LSTMCell::weight_count(layer == 0 ? input_size : hidden_size, hidden_size);
    // Example: one layer, input 1, hidden 8, one output gives 4*8*9 + 32 + 16 = 336 cell weights
    // (the last 16 being the stored initial hidden and cell states) plus 8 head weights and 1
    // bias, 345 in all.
    return count + static_cast<long>(out_channels) * hidden_size + out_channels;
}

LSTM::LSTM(int in_channels, int out_channels, int num_layers, int input_size, int hidden_size_,
           const std::vector<float>& weights, double expected_sample_rate)
    : DSP(in_channels, out_channels, expected_sample_rate),
      hidden_size(hidden_size_)
{
    if (num_layers < 0 || input_size < 0 || hidden_size < 0)
        throw std::runtime_error("LSTM sizes must not be negative");
    // Bounded before anything is multiplied: the weight count is then well inside 64 bits.
    const auto check_size = [](int value, int low, int high, const char* name) {
        if (value < low || value > high)
            throw std::runtime_error(std::string("LSTM: ") + name + " must be from " + std::to_string(low) + " to " +
                                     std::to_string(high) + " (got " + std::to_string(value) + ")");
    };
    check_size(in_channels, 1, kMaxChannels, "in_channels");
    check_size(out_channels, 1, kMaxChannels, "out_channels");
    check_size(num_layers, 0, kMaxLayers, "num_layers");
    check_size(input_size, 0, kMaxChannels, "input_size");
    check_size(hidden_size, 0, kMaxChannels, "hidden_size");
    // Half a second of it is the prewarm length, an int.
    if (expected_sample_rate != -1.0 && !(expected_sample_rate > 0.0 && expected_sample_rate <= kMaxSampleRate))
        throw std::runtime_error("LSTM: the expected sample rate must be above 0 and at most " +
                                 std::to_string(static_cast<int>(kMaxSampleRate)) + " Hz, or -1 when unknown");
    if (input_size != in_channels)
        throw std::runtime_error("LSTM input_size (" + std::to_string(input_size) + ") must equal in_channels (" +
                                 std::to_string(in_channels) + ")");
    const long expected = lstm_weight_count(num_layers, input_size, hidden_size, out_channels);
    // The count is checked before any cell reads, so the iterator never passes the end of the
    // list.
    if (static_cast<long>(weights.size()) != expected)
        throw std::runtime_error("LSTM weight count does not match its configuration: expected " +
                                 std::to_string(expected) + ", got " + std::to_string(weights.size()));

    // The cells only read through the iterator; the copy keeps the caller's list untouched.
    std::vector<float> values = weights;
    // The order of consumption is layer 0 (input_size columns), the later layers (hidden_size
    // columns), then out_channels rows of hidden_size head weights, then out_channels biases.
    WeightsIterator it = values.begin();
    layers.reserve(static_cast<std::size_t>(num_layers));
    for (int layer = 0; layer < num_layers; ++layer)
        layers.emplace_back(layer == 0 ? input_size : hidden_size, hidden_size, it);
    head_weights.assign(it, it + static_cast<long>(out_channels) * hidden_size);
    it += static_cast<long>(out_channels) * hidden_size;
    head_bias.assign(it, it + out_channels);
    // Scratch space for one chunk is sized here, so processing never allocates.
    chunk_inputs.assign(static_cast<std::size_t>(kChunkFrames) * in_channels, 0.0f);
    chunk_hidden.assign(static_cast<std::size_t>(kChunkFrames) * hidden_size, 0.0f);
}

int LSTM::PrewarmSamples()
{
    // The constructor kept the rate within kMaxSampleRate (or -1), so the cast is defined.
    const double samples = 0.5 * expected_sample_rate;
    // Example: 48 000 Hz gives 24 000 samples; -1 gives -0.5, which falls back to 1.
    return samples >= 1.0 ? static_cast<int>(samples) : 1;
}

void LSTM::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // Example: 150 frames run as chunks of 64, 64 and 22; zero frames run nothing.
    for (int offset = 0; offset < num_frames; offset += kChunkFrames)
        process_chunk(input, output, offset, std::min(kChunkFrames, num_frames - offset));
}

void LSTM::process_chunk(const float* const* input, float* const* output, int offset, int frames)
{
    // With no layers the input channels pass straight through, and any output channel beyond them
    // is zeroed.
    if (layers.empty()) {
        for (int c = 0; c < out_channels; ++c) {
            if (c < in_channels)
                std::copy_n(input[c] + offset, frames, output[c] + offset);
            else
                std::fill_n(output[c] + offset, frames, 0.0f);
        }
        return;
    }
    // Planar input becomes frame after frame, the layout a cell reads one step at a time.
    for (int t = 0; t < frames; ++t)
        for (int c = 0; c < in_channels; ++c)
            chunk_inputs[static_cast<std::size_t>(t) * in_channels + c] = input[c][offset + t];

    // Later layers overwrite their input with their output, frame by frame.
    layers.front().process_block(chunk_inputs.data(), frames, chunk_hidden.data());
    for (std::size_t layer = 1; layer < layers.size(); ++layer)
        layers[layer].process_block(chunk_hidden.data(), frames, chunk_hidden.data());

    // Columns of `hidden` are the last layer's hidden states, one per frame.
    const Eigen::Map<const Eigen::MatrixXf> hidden(chunk_hidden.data(), hidden_size, frames);
    for (int o = 0; o < out_channels; ++o) {
        const Eigen::Map<const Eigen::RowVectorXf> weights(head_weights.data() + static_cast<long>(o) * hidden_size,
                                                           hidden_size);
        Eigen::Map<Eigen::RowVectorXf> samples(output[o] + offset, frames);
        // A 1 x H row times H x frames gives one row of samples, written straight into the output
        // at offset.
        samples.noalias() = weights * hidden;
        samples.array() += head_bias[o];
    }
}

}  // namespace nam::lstm
