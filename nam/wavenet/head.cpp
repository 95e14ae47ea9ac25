/*
 * Builds and runs the optional convolutional head: one Conv1D per kernel size, each preceded by an
 * activation. The constructor checks the sizes and creates the convolutions and activations, and
 * set_weights_ reads the convolutions' weights in order. SetMaxBufferSize must run before process
 * so the convolutions have buffers. process activates h in place and feeds it to the first
 * convolution, then runs each later convolution on the previous one's output, with an activation
 * in between.
 */
#include "nam/wavenet/head.h"

#include <stdexcept>
#include <string>

#include "nam/loading/config_values.h"

namespace nam::wavenet {

Head::Head(const HeadParams& params)
    : in_channels(params.in_channels),
      out_channels(params.out_channels)
{
    if (params.kernel_sizes.empty())
        throw std::runtime_error("WaveNet Head: kernel_sizes must be non-empty");
    if (params.channels < 1 || params.channels > kMaxChannels || params.out_channels < 1 ||
        params.out_channels > kMaxChannels)
        throw std::runtime_error("WaveNet Head: channels and out_channels must be from 1 to " +
                                 std::to_string(kMaxChannels));
    const int count = static_cast<int>(params.kernel_sizes.size());
    // The activation runs on the head input, then on every inner convolution's output.
    activations::check_channel_count(params.activation, in_channels, "WaveNet head");
    // Only inner convolutions produce params.channels rows, so with a single kernel size only
    // in_channels needs the check.
    if (count > 1)
        activations::check_channel_count(params.activation, params.channels, "WaveNet head");
    convs.resize(count);
    for (int i = 0; i < count; ++i) {
        const int kernel_size = params.kernel_sizes[i];
        if (kernel_size <= 0)
            throw std::runtime_error("WaveNet Head: kernel_sizes entries must be >= 1");
        // The channel counts chain: the first convolution reads in_channels, the last writes
        // out_channels, and every one in between uses params.channels. With one kernel size, the
        // single convolution maps in_channels to out_channels.
        const int in = i == 0 ? in_channels : params.channels;
        const int out = i == count - 1 ? out_channels : params.channels;
        convs[i].set_size_(in, out, kernel_size, true, 1, 1);
        // Each convolution gets its own activation instance, so activation_list[i] is the
        // activation that runs before convs[i].
        auto activation = activations::get_activation(params.activation);
        if (!activation)
            throw std::runtime_error("WaveNet Head: unsupported activation for post-stack head");
        activation_list.push_back(std::move(activation));
    }
}

void Head::set_weights_(WeightCursor& weights)
{
    for (auto& conv : convs)
        weights.read(conv);
}

void Head::SetMaxBufferSize(int max_buffer_size)
{
    for (auto& conv : convs)
        conv.SetMaxBufferSize(max_buffer_size);
}

void Head::process(Eigen::MatrixXf& h, int num_frames)
{
    activation_list[0]->apply(h.leftCols(num_frames));
    for (std::size_t i = 0; i < convs.size(); ++i) {
        if (i == 0)
            convs[i].Process(h.leftCols(num_frames), num_frames);
        else
            convs[i].Process(convs[i - 1].GetOutput(num_frames), num_frames);
        // There is no activation after the last convolution, because its output is the head's
        // result.
        if (i + 1 < convs.size())
            activation_list[i + 1]->apply(convs[i].GetOutput(num_frames));
    }
}

}  // namespace nam::wavenet
