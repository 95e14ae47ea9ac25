#include "nam/lstm/lstm.h"

#include <Eigen/Core>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace nam::lstm {

long lstm_weight_count(int num_layers, int input_size, int hidden_size, int out_channels)
{
    long count = 0;
    for (int layer = 0; layer < num_layers; ++layer)
        count += LSTMCell::weight_count(layer == 0 ? input_size : hidden_size, hidden_size);
    return count + static_cast<long>(out_channels) * hidden_size + out_channels;
}

LSTM::LSTM(int in_channels, int out_channels, int num_layers, int input_size, int hidden_size,
           const std::vector<float>& weights, double expected_sample_rate)
    : DSP(in_channels, out_channels, expected_sample_rate)
{
    if (num_layers < 0 || input_size < 0 || hidden_size < 0)
        throw std::runtime_error("LSTM sizes must not be negative");
    if (input_size != in_channels)
        throw std::runtime_error("LSTM input_size (" + std::to_string(input_size) + ") must equal in_channels ("
                                 + std::to_string(in_channels) + ")");
    const long expected = lstm_weight_count(num_layers, input_size, hidden_size, out_channels);
    if (static_cast<long>(weights.size()) != expected)
        throw std::runtime_error("LSTM weight count does not match its configuration: expected "
                                 + std::to_string(expected) + ", got " + std::to_string(weights.size()));

    // The cells only read through the iterator; the copy keeps the caller's list untouched.
    std::vector<float> values = weights;
    WeightsIterator it = values.begin();
    input_vector.assign(static_cast<std::size_t>(input_size), 0.0f);
    output_vector.assign(static_cast<std::size_t>(out_channels), 0.0f);
    layers.reserve(static_cast<std::size_t>(num_layers));
    for (int layer = 0; layer < num_layers; ++layer)
        layers.emplace_back(layer == 0 ? input_size : hidden_size, hidden_size, it);
    head_weights.assign(it, it + static_cast<long>(out_channels) * hidden_size);
    it += static_cast<long>(out_channels) * hidden_size;
    head_bias.assign(it, it + out_channels);
}

int LSTM::PrewarmSamples()
{
    return std::max(1, static_cast<int>(0.5 * expected_sample_rate));
}

void LSTM::step()
{
    if (layers.empty()) {
        std::fill(output_vector.begin(), output_vector.end(), 0.0f);
        std::copy_n(input_vector.begin(), std::min(in_channels, out_channels), output_vector.begin());
        return;
    }
    layers.front().process(input_vector.data());
    for (std::size_t layer = 1; layer < layers.size(); ++layer)
        layers[layer].process(layers[layer - 1].get_hidden());
    const float* hidden = layers.back().get_hidden();
    const int h = layers.back().get_hidden_size();
    for (int o = 0; o < out_channels; ++o) {
        const Eigen::Map<const Eigen::VectorXf> row(head_weights.data() + static_cast<long>(o) * h, h);
        output_vector[o] = head_bias[o] + row.dot(Eigen::Map<const Eigen::VectorXf>(hidden, h));
    }
}

void LSTM::process(const float* const* input, float* const* output, int num_frames)
{
    for (int t = 0; t < num_frames; ++t) {
        for (int c = 0; c < in_channels; ++c)
            input_vector[c] = input[c][t];
        step();
        for (int c = 0; c < out_channels; ++c)
            output[c][t] = output_vector[c];
    }
}

}  // namespace nam::lstm
