/*
 * Describes WaveNet networks as plain structs and turns them into what a model file holds: the
 * flat weight count, the "config" JSON and the whole file object. For a condition model, the whole
 * file object nests that model's own file under "condition_dsp". weight_count walks arrays,
 * layers, FiLMs and the post-head in the same order ReferenceWaveNet reads weights, so a vector
 * sized by it fits both. random_weights fills such a vector. The preset functions return specs for
 * the standard, FiLM, gated and A2 layouts.
 */
#pragma once
// Builds WaveNet model files in code: a plain description of the network, its
// "config" JSON (new or legacy keys), its flat weight count and random weights.
// Shared by the WaveNet tests and benchmarks; header-only.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/noise.h"

namespace vantrel::test {

// Index of each FiLM position, in the order the weights store them.
enum FilmPosition : int {
    kConvPreFilm,
    kConvPostFilm,
    kInputMixinPreFilm,
    kInputMixinPostFilm,
    kActivationPreFilm,
    kActivationPostFilm,
    kLayer1x1PostFilm,
    kHead1x1PostFilm,
    // One past the last position; it sizes every per-position array here.
    kFilmPositionCount
};

inline const char* film_key(int position)
{
    // Keys follow FilmPosition order; position must lie in [0, kFilmPositionCount).
    static const char* const keys[kFilmPositionCount] = {
        "conv_pre_film",       "conv_post_film",       "input_mixin_pre_film", "input_mixin_post_film",
        "activation_pre_film", "activation_post_film", "layer1x1_post_film",   "head1x1_post_film"};
    return keys[position];
}

// shift doubles the FiLM conv's output rows to hold offsets; groups splits that condition-to-rows
// 1x1 conv.
struct FilmSpec {
    bool active = false;
    bool shift = true;
    int groups = 1;
};

struct LayerArraySpec {
    int input_size = 1;
    int condition_size = 1;
    int channels = 4;
    int bottleneck = 0;  // 0: same as channels
    int head_size = 1;
    int head_kernel_size = 1;
    int head_dilation = 1;
    bool head_bias = true;
    // Per-layer lists are indexed by layer; layer_count comes from dilations, so each list needs
    // at least that many entries.
    std::vector<int> kernel_sizes {3, 3};
    std::vector<int> dilations {1, 2};
    std::vector<std::string> activations {"Tanh", "Tanh"};
    std::vector<std::string> gating_modes {"none", "none"};
    std::vector<std::string> secondary_activations {"Sigmoid", "Sigmoid"};
    int groups_input = 1;
    int groups_input_mixin = 1;
    bool layer1x1_active = true;
    int layer1x1_groups = 1;
    bool head1x1_active = false;
    int head1x1_out_channels = 1;
    int head1x1_groups = 1;
    // All FiLM positions start inactive.
    std::array<FilmSpec, kFilmPositionCount> films {};
    // Write "head_size"/"head_bias", "gated" and a single "kernel_size" the way
    // older files do (needs uniform kernel sizes, head kernel 1 and no blending).
    bool legacy_keys = false;

    int bottleneck_or_channels() const { return bottleneck > 0 ? bottleneck : channels; }
    int layer_count() const { return static_cast<int>(dilations.size()); }
    bool is_gated(int layer) const { return gating_modes[layer] != "none"; }
    // Rows of the head sum: the head1x1 output when it is active, otherwise the b activated rows.
    int head_input_rows() const { return head1x1_active ? head1x1_out_channels : bottleneck_or_channels(); }
};

// A chain of biased convs, one per kernel size, joined by channels rows; the first reads the last
// array's head_size rows.
struct PostHeadSpec {
    int channels = 4;
    int out_channels = 1;
    std::vector<int> kernel_sizes {3, 1};
    std::string activation = "ReLU";
};

// Declared ahead so ConditionSpec can point at a WaveNetSpec; shared_ptr accepts the incomplete
// type and keeps specs copyable.
struct WaveNetSpec;

// A complete nested model used as the condition DSP.
struct ConditionSpec {
    std::shared_ptr<WaveNetSpec> model;
    std::vector<float> weights;
};

struct WaveNetSpec {
    int in_channels = 1;
    std::vector<LayerArraySpec> arrays;
    std::optional<PostHeadSpec> head;
    // Written only to the config; the weight vector separately ends with one head-scale weight,
    // and ReferenceWaveNet uses that weight.
    float head_scale = 0.02f;
    std::optional<ConditionSpec> condition;
};

namespace detail {

inline std::size_t conv1x1_weights(int in, int out, int groups, bool bias)
{
    // Example: in 4, out 2, groups 2 with bias gives 2*4/2 + 2 = 6.
    return static_cast<std::size_t>(out) * in / groups + (bias ? out : 0);
}

inline std::size_t conv1d_weights(int in, int out, int kernel, int groups, bool bias)
{
    // Example: in 4, out 4, kernel 3, one group with bias gives 48 + 4 = 52.
    return static_cast<std::size_t>(out) * in * kernel / groups + (bias ? out : 0);
}

// The numbers after the colon of "Type:a,b,c".
inline std::vector<double> activation_parameters(const std::string& name)
{
    // "PReLU:0.1,0.2" gives {0.1, 0.2}; a name with no colon gives an empty list. Each field goes
    // through stod, which throws on text that is not a number.
    std::vector<double> values;
    const auto colon = name.find(':');
    if (colon == std::string::npos)
        return values;
    std::size_t start = colon + 1;
    // After the last field end is name.size(), so start passes the end and the loop stops.
    while (start <= name.size()) {
        const auto comma = name.find(',', start);
        const auto end = comma == std::string::npos ? name.size() : comma;
        values.push_back(std::stod(name.substr(start, end - start)));
        start = end + 1;
    }
    return values;
}

inline nlohmann::json activation_json(const std::string& name)
{
    // "LeakyReLU:0.05" stands for the object form with a slope, "PReLU:0.1,0.2,0.3" for one
    // slope per channel and "LeakyHardtanh:min,max,min_slope,max_slope" for its four values.
    const auto colon = name.find(':');
    // A bare name is written as a JSON string.
    if (colon == std::string::npos)
        return name;
    const std::string type = name.substr(0, colon);
    const std::vector<double> values = activation_parameters(name);
    // A single PReLU value falls through to the one-slope object form used by LeakyReLU.
    if (type == "PReLU" && values.size() > 1)
        return {{"type", type}, {"negative_slopes", values}};
    if (type == "LeakyHardtanh")
        return {{"type", type},
                {"min_val", values.at(0)},
                {"max_val", values.at(1)},
                {"min_slope", values.at(2)},
                {"max_slope", values.at(3)}};
    // For example "LeakyReLU:0.05" becomes {"type": "LeakyReLU", "negative_slope": 0.05}.
    return {{"type", type}, {"negative_slope", values.at(0)}};
}

}  // namespace detail

// Example: one default LayerArraySpec with no post-head counts rechannel 4, then 52 + 4 + 20 = 76
// per layer (152 for two), then head rechannel 4 + 1 = 5, then 1 head-scale weight, 162 in all.
inline std::size_t weight_count(const WaveNetSpec& net)
{
    using detail::conv1d_weights;
    using detail::conv1x1_weights;
    std::size_t n = 0;
    for (const auto& a : net.arrays) {
        const int bottleneck = a.bottleneck_or_channels();
        n += conv1x1_weights(a.input_size, a.channels, 1, false);
        for (int l = 0; l < a.layer_count(); ++l) {
            const int g = a.is_gated(l) ? 2 : 1;
            n += conv1d_weights(a.channels, g * bottleneck, a.kernel_sizes[l], a.groups_input, true);
            n += conv1x1_weights(a.condition_size, g * bottleneck, a.groups_input_mixin, false);
            if (a.layer1x1_active)
                n += conv1x1_weights(bottleneck, a.channels, a.layer1x1_groups, true);
            if (a.head1x1_active)
                n += conv1x1_weights(bottleneck, a.head1x1_out_channels, a.head1x1_groups, true);
            const int film_rows[kFilmPositionCount] = {a.channels,     g * bottleneck,        a.condition_size,
                                                       g * bottleneck, g * bottleneck,        bottleneck,
                                                       a.channels,     a.head1x1_out_channels};
            for (int f = 0; f < kFilmPositionCount; ++f) {
                const FilmSpec& film = a.films[f];
                if (!film.active)
                    continue;
                // Every FiLM conv carries a bias.
                n += conv1x1_weights(a.condition_size, film_rows[f] * (film.shift ? 2 : 1), film.groups, true);
            }
        }
        n += conv1d_weights(a.head_input_rows(), a.head_size, a.head_kernel_size, 1, a.head_bias);
    }
    if (net.head) {
        const auto& h = *net.head;
        const int count = static_cast<int>(h.kernel_sizes.size());
        for (int i = 0; i < count; ++i) {
            // The first post-head conv reads the last array's head_size rows, so a post-head needs
            // at least one array.
            const int in = i == 0 ? net.arrays.back().head_size : h.channels;
            const int out = i == count - 1 ? h.out_channels : h.channels;
            n += conv1d_weights(in, out, h.kernel_sizes[i], 1, true);
        }
    }
    return n + 1;  // head_scale
}

inline nlohmann::json layer_array_json(const LayerArraySpec& a)
{
    nlohmann::json j;
    j["input_size"] = a.input_size;
    j["condition_size"] = a.condition_size;
    j["channels"] = a.channels;
    j["dilations"] = a.dilations;
    // The legacy form keeps only layer 0's kernel, activation and gating and omits bottleneck,
    // groups, 1x1 options, head kernel, head dilation and FiLMs. The config then describes the
    // spec only when those options are at their defaults and layers are uniform.
    if (a.legacy_keys) {
        j["head_size"] = a.head_size;
        j["head_bias"] = a.head_bias;
        j["kernel_size"] = a.kernel_sizes.front();
        j["activation"] = detail::activation_json(a.activations.front());
        j["gated"] = a.is_gated(0);
        return j;
    }
    // Left out when 0, which means the same as channels.
    if (a.bottleneck > 0)
        j["bottleneck"] = a.bottleneck;
    j["head"] = {{"out_channels", a.head_size},
                 {"kernel_size", a.head_kernel_size},
                 {"bias", a.head_bias},
                 {"head_dilation", a.head_dilation}};
    j["kernel_sizes"] = a.kernel_sizes;
    nlohmann::json activations = nlohmann::json::array();
    nlohmann::json secondaries = nlohmann::json::array();
    for (int l = 0; l < a.layer_count(); ++l) {
        activations.push_back(detail::activation_json(a.activations[l]));
        secondaries.push_back(detail::activation_json(a.secondary_activations[l]));
    }
    j["activation"] = activations;
    j["gating_mode"] = a.gating_modes;
    j["secondary_activation"] = secondaries;
    j["groups_input"] = a.groups_input;
    j["groups_input_mixin"] = a.groups_input_mixin;
    j["layer1x1"] = {{"active", a.layer1x1_active}, {"groups", a.layer1x1_groups}};
    j["head1x1"] = {
        {"active", a.head1x1_active}, {"out_channels", a.head1x1_out_channels}, {"groups", a.head1x1_groups}};
    for (int f = 0; f < kFilmPositionCount; ++f) {
        const FilmSpec& film = a.films[f];
        // Inactive FiLMs are written as false rather than left out.
        if (film.active)
            j[film_key(f)] = {{"active", true}, {"shift", film.shift}, {"groups", film.groups}};
        else
            j[film_key(f)] = false;
    }
    return j;
}

// Declared here because config_json calls it for a nested condition model, and it calls
// config_json in turn.
nlohmann::json model_file_json(const WaveNetSpec& net, const std::vector<float>& weights,
                               std::optional<double> sample_rate = std::nullopt);

inline nlohmann::json config_json(const WaveNetSpec& net)
{
    nlohmann::json j;
    j["layers"] = nlohmann::json::array();
    for (const auto& a : net.arrays)
        j["layers"].push_back(layer_array_json(a));
    j["head_scale"] = net.head_scale;
    j["in_channels"] = net.in_channels;
    if (net.head) {
        j["head"] = {{"channels", net.head->channels},
                     {"out_channels", net.head->out_channels},
                     {"kernel_sizes", net.head->kernel_sizes},
                     {"activation", detail::activation_json(net.head->activation)}};
    } else {
        // A missing post-head is written as an explicit null.
        j["head"] = nullptr;
    }
    if (net.condition)
        j["condition_dsp"] = model_file_json(*net.condition->model, net.condition->weights);
    return j;
}

inline nlohmann::json model_file_json(const WaveNetSpec& net, const std::vector<float>& weights,
                                      std::optional<double> sample_rate)
{
    nlohmann::json j;
    j["version"] = "0.5.0";
    j["architecture"] = "WaveNet";
    j["config"] = config_json(net);
    j["weights"] = weights;
    // The sample rate is written only when given; nested condition files never get one.
    if (sample_rate)
        j["sample_rate"] = *sample_rate;
    return j;
}

// Uniform weights in [-scale, scale]; small enough that deep stacks stay in range.
inline std::vector<float> random_weights(std::size_t count, unsigned seed, float scale = 0.3f)
{
    return uniformNoise(count, seed, scale);
}

// A layer array with n layers of the same kind.
inline LayerArraySpec uniform_array(int input_size, int condition_size, int channels, int head_size,
                                    std::vector<int> dilations, int kernel_size, const std::string& activation = "Tanh",
                                    const std::string& gating = "none")
{
    LayerArraySpec a;
    // n is taken before dilations is moved into the spec.
    const std::size_t n = dilations.size();
    a.input_size = input_size;
    a.condition_size = condition_size;
    a.channels = channels;
    a.head_size = head_size;
    a.dilations = std::move(dilations);
    // Every per-layer list is sized to the dilation count, matching layer_count.
    a.kernel_sizes.assign(n, kernel_size);
    a.activations.assign(n, activation);
    a.gating_modes.assign(n, gating);
    a.secondary_activations.assign(n, "Sigmoid");
    return a;
}

// The most common shape of user files: 1 -> C (head H), then C -> H (head 1), kernel 3,
// ten dilations 1..512 each, Tanh, not gated, legacy keys.
inline WaveNetSpec standard_shape(int channels, int head)
{
    const std::vector<int> dilations {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    WaveNetSpec net;
    net.arrays.push_back(uniform_array(1, 1, channels, head, dilations, 3));
    // The first array has no head bias and the second has one; the second array reads the first
    // array's channels rows.
    net.arrays.back().head_bias = false;
    net.arrays.push_back(uniform_array(channels, 1, head, 1, dilations, 3));
    net.arrays.back().head_bias = true;
    for (auto& a : net.arrays)
        a.legacy_keys = true;
    return net;
}

// The standard shape with a FiLM right before every activation (scale and shift) and one right
// after it (scale only).
inline WaveNetSpec film_standard_shape(int channels, int head)
{
    WaveNetSpec net = standard_shape(channels, head);
    for (auto& a : net.arrays) {
        a.legacy_keys = false;  // the older keys have no FiLM
        a.films[kActivationPreFilm] = FilmSpec {true, true, 1};
        a.films[kActivationPostFilm] = FilmSpec {true, false, 1};
    }
    return net;
}

// The standard shape with every layer gated, tanh times sigmoid.
inline WaveNetSpec gated_standard_shape(int channels, int head)
{
    WaveNetSpec net = standard_shape(channels, head);
    for (auto& a : net.arrays) {
        // Legacy keys stay on; since every layer shares one mode, the single "gated" flag written
        // from layer 0 covers them all.
        a.gating_modes.assign(a.gating_modes.size(), "gated");
        a.secondary_activations.assign(a.secondary_activations.size(), "Sigmoid");
    }
    return net;
}

// The fixed A2 layout with residual width C (3 or 8).
inline WaveNetSpec a2_shape(int channels)
{
    // 23 kernel sizes, one for each of the 23 dilations below.
    const std::vector<int> kernels {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 15, 15, 6, 6, 6, 6, 6, 6, 6};
    const std::vector<int> dilations {1,   3,   7, 17, 41, 101, 239, 1,  3,  7,   17, 41,
                                      101, 239, 1, 13, 1,  3,   7,   17, 41, 101, 239};
    LayerArraySpec a = uniform_array(1, 1, channels, 1, dilations, 6, "LeakyReLU:0.01");
    // The uniform kernel 6 is replaced by the per-layer list.
    a.kernel_sizes = kernels;
    // The head rechannel uses kernel 16 with bias at the default dilation of 1.
    a.head_kernel_size = 16;
    a.head_bias = true;
    WaveNetSpec net;
    net.arrays.push_back(a);
    net.head_scale = 0.05f;
    return net;
}

// The A2 config as trained files write it: explicit nulls for the secondary
// activations and every optional block spelled out.
inline nlohmann::json a2_config_json(int channels)
{
    nlohmann::json config = config_json(a2_shape(channels));
    auto& layer = config["layers"][0];
    // Writes bottleneck equal to channels explicitly; this describes the same network as leaving
    // it out.
    layer["bottleneck"] = channels;
    layer["secondary_activation"] = nlohmann::json::array();
    // 23 nulls, one for each layer of a2_shape.
    for (int i = 0; i < 23; ++i)
        layer["secondary_activation"].push_back(nullptr);
    return config;
}

}  // namespace vantrel::test
