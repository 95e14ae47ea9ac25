/*
 * Checks a layer array's parameters before anything is sized from them, and sums their look-back
 * in samples. validate() throws std::invalid_argument on the first problem it meets, in a fixed
 * order: head kernel size, empty kernel list, per-layer list lengths, row counts, then the head
 * dilation, then each layer's kernel size and dilation while the receptive field is totalled.
 * receptive_field() repeats the same sum without any checks, so it relies on validate() having
 * passed.
 */
#include "nam/wavenet/params.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "nam/loading/config_values.h"

namespace nam::wavenet {

void LayerArrayParams::validate() const
{
    if (head_kernel_size <= 0)
        throw std::invalid_argument("LayerArrayParams: head_kernel_size must be >= 1");
    if (kernel_sizes.empty())
        throw std::invalid_argument("LayerArrayParams: kernel_sizes must not be empty");
    // The prefix is built once and shared by every list-length check. For example, three dilations
    // against two kernel sizes gives "dilations size (3) must match kernel_sizes size (2)".
    const std::string prefix = "LayerArrayParams: dilations size (" + std::to_string(dilations.size());
    const auto check = [&](std::size_t size, const char* name) {
        if (size != dilations.size())
            throw std::invalid_argument(prefix + ") must match " + name + " size (" + std::to_string(size) + ")");
    };
    check(kernel_sizes.size(), "kernel_sizes");
    check(activation_configs.size(), "activation_configs");
    check(gating_modes.size(), "gating_modes");
    check(secondary_activation_configs.size(), "secondary_activation_configs");

    // Sizes: every buffer is rows x frames, so rows stay within the limit.
    const auto check_rows = [](int value, const char* name) {
        // Both ends are inclusive: 0 and kMaxChannels + 1 are refused, and kMaxChannels itself
        // passes.
        if (value < 1 || value > kMaxChannels)
            throw std::invalid_argument(std::string("LayerArrayParams: ") + name + " must be from 1 to " +
                                        std::to_string(kMaxChannels) + " (got " + std::to_string(value) + ")");
    };
    check_rows(input_size, "input_size");
    check_rows(condition_size, "condition_size");
    check_rows(channels, "channels");
    check_rows(bottleneck, "bottleneck");
    check_rows(head_size, "head_size");
    if (head1x1.active)
        check_rows(head1x1.out_channels, "head1x1.out_channels");

    // Look-backs: a kernel size below 1 would make a negative one, and the sum is the prewarm
    // length, so it is added up in 64 bits and kept within the limit.
    if (head_dilation < 1)
        throw std::invalid_argument("LayerArrayParams: head_dilation must be >= 1 (got " +
                                    std::to_string(head_dilation) + ")");
    // The sum starts from the head rechannel's look-back. For example, head_dilation 2 and
    // head_kernel_size 3 give 4 samples. The int64_t cast keeps the product of two large ints from
    // overflowing.
    int64_t receptive_field = static_cast<int64_t>(head_dilation) * (head_kernel_size - 1);
    for (std::size_t l = 0; l < dilations.size(); ++l) {
        if (kernel_sizes[l] < 1)
            throw std::invalid_argument("LayerArrayParams: kernel size of layer " + std::to_string(l) +
                                        " must be >= 1 (got " + std::to_string(kernel_sizes[l]) + ")");
        if (dilations[l] < 1)
            throw std::invalid_argument("LayerArrayParams: dilation of layer " + std::to_string(l) +
                                        " must be >= 1 (got " + std::to_string(dilations[l]) + ")");
        receptive_field += static_cast<int64_t>(dilations[l]) * (kernel_sizes[l] - 1);
        // Every term is at least zero, so the total can never come back under the limit. The loop
        // stops there, and the throw below reports it.
        if (receptive_field > kMaxReceptiveField)
            break;
    }
    if (receptive_field > kMaxReceptiveField)
        throw std::invalid_argument("LayerArrayParams: receptive field of layer array exceeds " +
                                    std::to_string(kMaxReceptiveField) + " samples");
}

int64_t LayerArrayParams::receptive_field() const
{
    // This is the same sum as in validate(). For example, a head with kernel 1, plus layers of
    // kernel 3 at dilations 1 and 2, gives 0 + 2 + 4 = 6 samples.
    int64_t samples = static_cast<int64_t>(head_dilation) * (head_kernel_size - 1);
    for (std::size_t l = 0; l < dilations.size(); ++l)
        samples += static_cast<int64_t>(dilations[l]) * (kernel_sizes[l] - 1);
    return samples;
}

}  // namespace nam::wavenet
