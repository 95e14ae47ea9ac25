#include "nam/convnet/convnet.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace nam::convnet {

namespace {

int largest_dilation(const std::vector<int>& dilations)
{
    if (dilations.empty())
        throw std::runtime_error("ConvNet needs at least one dilation");
    return *std::max_element(dilations.begin(), dilations.end());
}

}  // namespace

ConvNet::ConvNet(int in_channels, int out_channels, int channels, const std::vector<int>& dilations, bool batchnorm,
                 const activations::ActivationConfig& activation, const std::vector<float>& weights,
                 double expected_sample_rate, int groups)
    : Buffer(in_channels, out_channels, largest_dilation(dilations), expected_sample_rate),
      prewarm_samples(1 + std::accumulate(dilations.begin(), dilations.end(), 0))
{
    // Size everything first, so a short weight list is caught before anything is read.
    long needed = 0;
    blocks.resize(dilations.size());
    for (std::size_t i = 0; i < dilations.size(); ++i) {
        ConvNetBlock& block = blocks[i];
        block.conv.set_size_(i == 0 ? in_channels : channels, channels, 2, !batchnorm, dilations[i], groups);
        block.has_batchnorm = batchnorm;
        block.activation = activations::get_activation(activation);
        if (!block.activation)
            throw std::runtime_error("ConvNet: unsupported activation");
        needed += block.conv.get_num_weights() + (batchnorm ? BatchNorm::weight_count(channels) : 0);
    }
    needed += static_cast<long>(out_channels) * channels + out_channels;
    const long given = static_cast<long>(weights.size());
    if (given > needed)
        throw std::runtime_error("Didn't touch all the weights when initializing ConvNet");
    if (given < needed)
        throw std::runtime_error("ConvNet weight list is too short: expected " + std::to_string(needed) + ", got "
                                 + std::to_string(given));

    std::vector<float> values = weights;
    WeightsIterator it = values.begin();
    for (ConvNetBlock& block : blocks) {
        block.conv.set_weights_(it);
        if (batchnorm)
            block.batchnorm = BatchNorm(channels, it);
    }
    head_weight.resize(out_channels, channels);
    for (int o = 0; o < out_channels; ++o)
        for (int c = 0; c < channels; ++c)
            head_weight(o, c) = *it++;
    head_bias.resize(out_channels);
    for (int o = 0; o < out_channels; ++o)
        head_bias(o) = *it++;
}

void ConvNet::SetMaxBufferSize(int maxBufferSize)
{
    DSP::SetMaxBufferSize(maxBufferSize);
    for (ConvNetBlock& block : blocks) {
        block.conv.SetMaxBufferSize(maxBufferSize);
        block.output = Eigen::MatrixXf::Zero(block.conv.get_out_channels(), maxBufferSize);
    }
    block_input = Eigen::MatrixXf::Zero(in_channels, maxBufferSize);
    head_output = Eigen::MatrixXf::Zero(out_channels, maxBufferSize);
    // Histories long enough that update_buffers never grows them for blocks up to this size.
    set_receptive_field(receptive_field, receptive_field + 32L * maxBufferSize);
    for (std::vector<float>& channel : outputs)
        channel.reserve(static_cast<std::size_t>(maxBufferSize));
}

void ConvNet::process(const float* const* input, float* const* output, int num_frames)
{
    if (num_frames <= 0)
        return;
    update_buffers(input, num_frames);
    for (int c = 0; c < in_channels; ++c)
        for (int t = 0; t < num_frames; ++t)
            block_input(c, t) = input_buffers[c][input_buffer_offset + t];

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ConvNetBlock& block = blocks[i];
        if (i == 0)
            block.conv.Process(block_input.leftCols(num_frames), num_frames);
        else
            block.conv.Process(blocks[i - 1].output.leftCols(num_frames), num_frames);
        auto columns = block.output.leftCols(num_frames);
        columns = block.conv.GetOutput(num_frames);
        if (block.has_batchnorm)
            block.batchnorm.apply(columns);
        block.activation->apply(columns);
    }

    auto head = head_output.leftCols(num_frames);
    head.noalias() = head_weight * blocks.back().output.leftCols(num_frames);
    head.colwise() += head_bias;
    for (int c = 0; c < out_channels; ++c)
        for (int t = 0; t < num_frames; ++t)
            output[c][t] = head(c, t);
    advance_input_buffer(num_frames);
}

}  // namespace nam::convnet
