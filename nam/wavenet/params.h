#pragma once
// Parameter records a WaveNet is built from (filled by the "WaveNet" config
// parser, or directly by code that builds a model).
#include <cstdint>
#include <optional>
#include <vector>

#include "nam/layers/activations.h"

namespace nam::wavenet {

enum class GatingMode { none = 0, gated = 1, blended = 2 };

// Feature-wise affine conditioning at one point of a layer.
struct FiLMParams {
    bool active = false;
    bool shift = false;
    int groups = 1;
};

struct Layer1x1Params {
    bool active = true;
    int groups = 1;
};

struct Head1x1Params {
    bool active = false;
    int out_channels = 0;
    int groups = 1;
};

struct LayerArrayParams {
    int input_size = 0;
    int condition_size = 0;
    int head_size = 0;
    int head_dilation = 1;
    int head_kernel_size = 1;
    int channels = 0;
    int bottleneck = 0;
    std::vector<int> kernel_sizes;
    std::vector<int> dilations;
    std::vector<activations::ActivationConfig> activation_configs;
    std::vector<GatingMode> gating_modes;
    bool head_bias = false;
    int groups_input = 1;
    int groups_input_mixin = 1;
    Layer1x1Params layer1x1;
    Head1x1Params head1x1;
    std::vector<activations::ActivationConfig> secondary_activation_configs;
    FiLMParams conv_pre_film;
    FiLMParams conv_post_film;
    FiLMParams input_mixin_pre_film;
    FiLMParams input_mixin_post_film;
    FiLMParams activation_pre_film;
    FiLMParams activation_post_film;
    FiLMParams layer1x1_post_film;
    FiLMParams head1x1_post_film;

    // Throws std::invalid_argument when the per-layer lists disagree, a size lies outside 1 to
    // kMaxChannels, a kernel size or dilation is below 1, or the look-backs add up to more than
    // kMaxReceptiveField.
    void validate() const;
    // The look-backs of the layers and the head rechannel, in samples; only after validate().
    int64_t receptive_field() const;
    int num_layers() const { return static_cast<int>(dilations.size()); }
    // Rows each layer adds to the array's head input.
    int head_input_size() const { return head1x1.active ? head1x1.out_channels : bottleneck; }
};

// The optional convolutional head after the last layer array.
struct HeadParams {
    int in_channels = 0;
    int channels = 0;
    int out_channels = 0;
    std::vector<int> kernel_sizes;
    activations::ActivationConfig activation;
};

}  // namespace nam::wavenet
