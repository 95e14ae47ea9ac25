/*
 * Builds and runs a ConvNet. checked_receptive_field checks the shape and the weight count inside
 * the Buffer base initialiser, so a bad model throws before any member is built. The constructor
 * then reads the weights in the order that count assumes. SetMaxBufferSize sizes every scratch
 * matrix. process copies each block out of the Buffer's input history and runs it through every
 * block's convolution, batch norm and activation in turn. It then applies the linear head and
 * advances the history. An unsized or oversized block plays silence.
 */
#include "nam/convnet/convnet.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>

#include "nam/loading/config_values.h"

namespace nam::convnet {

namespace {

// Checks the shape and the weight count before anything is allocated, and returns the largest
// dilation (the input history the Buffer base keeps).
int checked_receptive_field(int in_channels, int out_channels, int channels, const std::vector<int>& dilations,
                            bool batchnorm, const activations::ActivationConfig& activation, std::size_t weights,
                            int groups)
{
    const auto check_size = [](int value, const char* name) {
        if (value < 1 || value > kMaxChannels)
            throw std::runtime_error(std::string("ConvNet: ") + name + " must be from 1 to " +
                                     std::to_string(kMaxChannels) + " (got " + std::to_string(value) + ")");
    };
    check_size(in_channels, "in_channels");
    check_size(out_channels, "out_channels");
    check_size(channels, "channels");
    if (dilations.empty())
        throw std::runtime_error("ConvNet needs at least one dilation");
    // The prewarm length is one plus the sum of the dilations: summed in 64 bits and limited.
    int64_t sum = 0;
    for (std::size_t i = 0; i < dilations.size(); ++i) {
        if (dilations[i] < 1)
            throw std::runtime_error("ConvNet: dilation " + std::to_string(i) + " must be >= 1 (got " +
                                     std::to_string(dilations[i]) + ")");
        sum += dilations[i];
        // Checked after every addition, so the 64-bit sum stays within kMaxReceptiveField and
        // prewarm_samples later fits in an int.
        if (sum > kMaxReceptiveField)
            throw std::runtime_error("ConvNet: dilations add up to more than " + std::to_string(kMaxReceptiveField) +
                                     " samples");
    }
    activations::check_channel_count(activation, channels, "ConvNet");

    // Each block needs 2 * in * channels / groups convolution weights, plus either channels values
    // or a batch norm's 4 * channels + 1. The head adds out_channels * channels weights and
    // out_channels biases. E.g. in 1, channels 2, dilations {1, 2}, no batch norm, out 1: 6 + 10 +
    // 3 = 19.
    int64_t needed = 0;
    for (std::size_t i = 0; i < dilations.size(); ++i) {
        // Only the first block reads in_channels and later blocks read channels, so groups is
        // checked against each block's own input width.
        const int in = i == 0 ? in_channels : channels;
        check_groups(in, channels, groups);
        needed += 2 * static_cast<int64_t>(in) * channels / groups +
                  (batchnorm ? BatchNorm::weight_count(channels) : channels);
    }
    needed += static_cast<int64_t>(out_channels) * channels + out_channels;
    const auto given = static_cast<int64_t>(weights);
    if (given > needed)
        throw std::runtime_error("Didn't touch all the weights when initializing ConvNet");
    if (given < needed)
        throw std::runtime_error("ConvNet weight list is too short: expected " + std::to_string(needed) + ", got " +
                                 std::to_string(given));
    // The largest dilation, not the sum, becomes the Buffer's receptive field; the sum only sets
    // the prewarm length.
    return *std::max_element(dilations.begin(), dilations.end());
}

}  // namespace

ConvNet::ConvNet(int in_channels, int out_channels, int channels, const std::vector<int>& dilations, bool batchnorm,
                 const activations::ActivationConfig& activation, const std::vector<float>& weights,
                 double expected_sample_rate, int groups)
    : Buffer(in_channels, out_channels,
             checked_receptive_field(in_channels, out_channels, channels, dilations, batchnorm, activation,
                                     weights.size(), groups),
             expected_sample_rate),
      prewarm_samples(static_cast<int>(1 + std::accumulate(dilations.begin(), dilations.end(), int64_t {0})))
{
    blocks.resize(dilations.size());
    for (std::size_t i = 0; i < dilations.size(); ++i) {
        ConvNetBlock& block = blocks[i];
        // Every block is a two-tap convolution with its own dilation, reading in_channels for the
        // first block and channels after that.
        block.conv.set_size_(i == 0 ? in_channels : channels, channels, 2, !batchnorm, dilations[i], groups);
        block.has_batchnorm = batchnorm;
        block.activation = activations::get_activation(activation);
        if (!block.activation)
            throw std::runtime_error("ConvNet: unsupported activation");
    }

    // The reads below follow the count checked above, so the iterator ends exactly at the end of
    // this copy. Each block gives its convolution weights, then its batch norm; then come the head
    // weights row by row, then the head biases.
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
        // Each block's output is zeroed at the new size; process uses only its first num_frames
        // columns.
        block.output = Eigen::MatrixXf::Zero(block.conv.get_out_channels(), maxBufferSize);
    }
    block_input = Eigen::MatrixXf::Zero(in_channels, maxBufferSize);
    head_output = Eigen::MatrixXf::Zero(out_channels, maxBufferSize);
    // Histories long enough that update_buffers never grows them for blocks up to this size.
    set_receptive_field(receptive_field, receptive_field + 32L * maxBufferSize);
    // Reserving capacity means growing these channels up to maxBufferSize later needs no
    // allocation.
    for (std::vector<float>& channel : outputs)
        channel.reserve(static_cast<std::size_t>(maxBufferSize));
}

void ConvNet::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // Zero or negative frame counts write nothing and leave the input history untouched.
    if (num_frames <= 0)
        return;
    // Before anything is written: the block input holds the prepared number of frames. A longer
    // block breaks the block contract; it plays silence and leaves the model as it was rather
    // than writing past the input or throwing on the audio thread.
    if (num_frames > block_input.cols()) {
        for (int c = 0; c < out_channels; ++c)
            std::fill(output[c], output[c] + num_frames, 0.0f);
        return;
    }
    // update_buffers takes the new samples into the input history first; the block is then copied
    // from input_buffer_offset on into the contiguous matrix the first convolution reads.
    update_buffers(input, num_frames);
    for (int c = 0; c < in_channels; ++c)
        for (int t = 0; t < num_frames; ++t)
            block_input(c, t) = input_buffers[c][input_buffer_offset + t];

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ConvNetBlock& block = blocks[i];
        // Block 0 reads the copied input and every later block reads the previous block's
        // activated output, so the blocks must run in order.
        if (i == 0)
            block.conv.Process(block_input.leftCols(num_frames), num_frames);
        else
            block.conv.Process(blocks[i - 1].output.leftCols(num_frames), num_frames);
        auto columns = block.output.leftCols(num_frames);
        // The convolution result is copied into the block's own matrix so batch norm and
        // activation work on it in place and the next block can read it.
        columns = block.conv.GetOutput(num_frames);
        if (block.has_batchnorm)
            block.batchnorm.apply(columns);
        block.activation->apply(columns);
    }

    auto head = head_output.leftCols(num_frames);
    // noalias lets Eigen write the product straight into head_output without a temporary.
    head.noalias() = head_weight * blocks.back().output.leftCols(num_frames);
    head.colwise() += head_bias;
    for (int c = 0; c < out_channels; ++c)
        for (int t = 0; t < num_frames; ++t)
            output[c][t] = head(c, t);
    // The history moves on only after this block's output is complete.
    advance_input_buffer(num_frames);
}

}  // namespace nam::convnet
