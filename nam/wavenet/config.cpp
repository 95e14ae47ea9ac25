/*
 * Turns a WaveNet JSON config into a WaveNetConfig. For each layer array, LayerArrayParser reads
 * sizes, head, kernel sizes, activations, gating and FiLM settings into LayerArrayParams and
 * validates them. from_json loads the optional condition DSP and checks its sample rate, parses
 * every array, then reads head_scale, in_channels and the optional post-stack head. create builds
 * the WaveNet from the stored fields. Within a parser, n is the number of dilations, and every
 * per-layer list must reach that length.
 */
#include "nam/wavenet/config.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "nam/loading/config_values.h"
#include "nam/loading/loader.h"
#include "nam/wavenet/wavenet.h"

namespace nam::wavenet {
namespace {

using activations::ActivationConfig;
using activations::ActivationType;

// Default stream formatting, so 48000 prints as "48000", not "48000.000000".
std::string format_rate(double rate)
{
    std::ostringstream text;
    text << rate;
    return text.str();
}

GatingMode parse_gating_mode(const std::string& name)
{
    if (name == "gated")
        return GatingMode::gated;
    if (name == "blended")
        return GatingMode::blended;
    if (name == "none")
        return GatingMode::none;
    throw std::runtime_error("Invalid gating_mode: " + name);
}

// Absent or false: off. An object switches the FiLM on unless it says otherwise.
FiLMParams parse_film(const nlohmann::json& layer, const char* key, const std::string& prefix)
{
    FiLMParams film;
    // Groups is 1 even for an inactive FiLM, so later group checks see 1.
    film.groups = 1;
    const auto it = layer.find(key);
    if (it == layer.end() || it->is_null() || (it->is_boolean() && !it->get<bool>()))
        return film;
    // A bare true turns the FiLM on, with shift and one group.
    if (it->is_boolean()) {
        film.active = true;
        film.shift = true;
        return film;
    }
    film.active = it->value("active", true);
    film.shift = it->value("shift", true);
    film.groups = config_int(*it, "groups", 1, prefix + ": " + key + ".groups", 1, kMaxChannels);
    return film;
}

class LayerArrayParser {
public:
    LayerArrayParser(const nlohmann::json& layer_, std::size_t index)
        : layer(layer_),
          prefix("Layer array " + std::to_string(index))
    { }

    // Order matters: n is set from the dilations before the kernel sizes, activations and gating,
    // which are all checked against it.
    LayerArrayParams parse()
    {
        LayerArrayParams p;
        p.groups_input = size(layer, "groups_input", 1);
        p.groups_input_mixin = size(layer, "groups_input_mixin", 1);
        p.channels = size(layer.at("channels"), "channels");
        // Without an explicit bottleneck, it equals the channel count.
        p.bottleneck = size(layer, "bottleneck", p.channels);
        // Optional; when present, both active and groups are required.
        if (layer.contains("layer1x1")) {
            const auto& l = layer["layer1x1"];
            p.layer1x1.active = l.at("active").get<bool>();
            p.layer1x1.groups = size(l.at("groups"), "layer1x1.groups");
        }
        p.input_size = size(layer.at("input_size"), "input_size");
        p.condition_size = size(layer.at("condition_size"), "condition_size");
        parse_head(p);
        n = layer.at("dilations").size();
        p.dilations = config_ints(layer.at("dilations"), prefix + ": dilations");
        parse_kernel_sizes(p);
        parse_activations(p);
        parse_gating(p);
        if (layer.contains("head1x1")) {
            const auto& h = layer["head1x1"];
            p.head1x1.active = h.at("active").get<bool>();
            // Files write some value here also when the head 1x1 is off; it is checked when on.
            p.head1x1.out_channels =
                config_int(h.at("out_channels"), prefix + ": head1x1.out_channels", 0, kMaxChannels);
            p.head1x1.groups = size(h.at("groups"), "head1x1.groups");
        }
        p.conv_pre_film = parse_film(layer, "conv_pre_film", prefix);
        p.conv_post_film = parse_film(layer, "conv_post_film", prefix);
        p.input_mixin_pre_film = parse_film(layer, "input_mixin_pre_film", prefix);
        p.input_mixin_post_film = parse_film(layer, "input_mixin_post_film", prefix);
        p.activation_pre_film = parse_film(layer, "activation_pre_film", prefix);
        p.activation_post_film = parse_film(layer, "activation_post_film", prefix);
        p.layer1x1_post_film = parse_film(layer, "layer1x1_post_film", prefix);
        p.head1x1_post_film = parse_film(layer, "head1x1_post_film", prefix);
        // Checked here because a post-1x1 FiLM needs the 1x1 layer it follows.
        if (p.layer1x1_post_film.active && !p.layer1x1.active)
            fail(": layer1x1_post_film cannot be active when layer1x1.active is false");
        p.validate();
        return p;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw std::runtime_error(prefix + what); }

    // A channel or group count: a whole number from 1 to kMaxChannels.
    int size(const nlohmann::json& value, const char* key) const
    {
        return config_int(value, prefix + ": " + key, 1, kMaxChannels);
    }
    // A missing key gives fallback; a present one must lie in 1..kMaxChannels.
    int size(const nlohmann::json& object, const char* key, int fallback) const
    {
        return config_int(object, key, fallback, prefix + ": " + key, 1, kMaxChannels);
    }

    // Accepts either a "head" object or the legacy head_size and head_bias; the legacy form fixes
    // kernel size and dilation at 1.
    void parse_head(LayerArrayParams& p) const
    {
        const auto head = layer.find("head");
        if (head != layer.end() && !head->is_null()) {
            if (!head->is_object())
                fail(": 'head' must be a JSON object");
            p.head_size = size(head->at("out_channels"), "head.out_channels");
            // Read with no range, so the lower bound is checked right after.
            p.head_kernel_size = config_int(head->at("kernel_size"), prefix + ": head.kernel_size");
            if (p.head_kernel_size < 1)
                fail(": head.kernel_size must be >= 1");
            p.head_bias = head->at("bias").get<bool>();
            p.head_dilation = config_int(*head, "head_dilation", 1, prefix + ": head.head_dilation");
            return;
        }
        if (!layer.contains("head_size"))
            fail(": expected 'head' object with out_channels, kernel_size, and bias, or legacy 'head_size' and "
                 "'head_bias'");
        p.head_size = size(layer["head_size"], "head_size");
        p.head_bias = layer.at("head_bias").get<bool>();
        p.head_kernel_size = 1;
        p.head_dilation = 1;
    }

    void parse_kernel_sizes(LayerArrayParams& p) const
    {
        // Exactly one of the two keys must be present.
        const bool single = layer.contains("kernel_size");
        const bool list = layer.contains("kernel_sizes");
        if (single && list)
            fail(": only one of kernel_size (int) or kernel_sizes (array) may be provided");
        if (list) {
            const auto& sizes = layer["kernel_sizes"];
            if (!sizes.is_array())
                fail(": kernel_sizes must be an array");
            if (sizes.size() != n)
                fail(": kernel_sizes array size (" + std::to_string(sizes.size()) + ") must match dilations size (" +
                     std::to_string(n) + ")");
            p.kernel_sizes = config_ints(sizes, prefix + ": kernel_sizes");
        } else if (single) {
            // One kernel size is repeated for all n layers.
            p.kernel_sizes.assign(n, config_int(layer["kernel_size"], prefix + ": kernel_size"));
        } else {
            fail(": either kernel_size (int) or kernel_sizes (array) must be provided");
        }
    }

    void parse_activations(LayerArrayParams& p) const
    {
        const auto& activation = layer.at("activation");
        // An array gives one activation per layer and must have n entries; a single value is
        // repeated n times.
        if (activation.is_array()) {
            if (activation.size() != n)
                fail(": activation array size (" + std::to_string(activation.size()) + ") must match dilations size (" +
                     std::to_string(n) + ")");
            for (const auto& entry : activation)
                p.activation_configs.push_back(ActivationConfig::from_json(entry));
        } else {
            p.activation_configs.assign(n, ActivationConfig::from_json(activation));
        }
    }

    // Accepts three forms: no gating_mode, with a legacy "gated" flag; one mode name for every
    // layer; or one name per layer. Layers without gating get a Tanh placeholder in
    // secondary_activation_configs, so both lists always hold n entries.
    void parse_gating(LayerArrayParams& p) const
    {
        const ActivationConfig sigmoid = ActivationConfig::simple(ActivationType::Sigmoid);
        const ActivationConfig unused = ActivationConfig::simple(ActivationType::Tanh);
        const auto mode = layer.find("gating_mode");
        const auto secondary = layer.find("secondary_activation");
        const bool has_secondary = secondary != layer.end();
        if (mode == layer.end()) {
            // Legacy form: gated layers use sigmoid as the secondary activation.
            const bool gated = layer.value("gated", false);
            p.gating_modes.assign(n, gated ? GatingMode::gated : GatingMode::none);
            p.secondary_activation_configs.assign(n, gated ? sigmoid : unused);
            return;
        }
        if (mode->is_string()) {
            const GatingMode m = parse_gating_mode(mode->get<std::string>());
            p.gating_modes.assign(n, m);
            if (m == GatingMode::none)
                p.secondary_activation_configs.assign(n, unused);
            else
                p.secondary_activation_configs.assign(n, has_secondary ? ActivationConfig::from_json(*secondary)
                                                                       : sigmoid);
            return;
        }
        // Per-layer names: a gated or blended layer j takes secondary_activation[j] when that is
        // an array, the single value otherwise, and sigmoid when it is absent.
        std::size_t j = 0;
        for (const auto& entry : *mode) {
            const GatingMode m = parse_gating_mode(entry.get<std::string>());
            p.gating_modes.push_back(m);
            if (m == GatingMode::none) {
                p.secondary_activation_configs.push_back(unused);
            } else if (!has_secondary) {
                p.secondary_activation_configs.push_back(sigmoid);
            } else if (secondary->is_array()) {
                // Checked before indexing, so a short array fails at the first layer it cannot
                // cover.
                if (secondary->size() < j + 1)
                    fail(": secondary_activation array size must be at least " + std::to_string(j + 1));
                p.secondary_activation_configs.push_back(ActivationConfig::from_json((*secondary)[j]));
            } else {
                p.secondary_activation_configs.push_back(ActivationConfig::from_json(*secondary));
            }
            ++j;
        }
        if (j != n)
            fail(": gating_mode array size (" + std::to_string(j) + ") must match dilations size (" +
                 std::to_string(n) + ")");
        // After the loop, a secondary array must match the layer count exactly, even when its
        // extra entries would never be used.
        if (has_secondary && secondary->is_array() && secondary->size() != n)
            fail(": secondary_activation array size (" + std::to_string(secondary->size()) +
                 ") must match dilations size (" + std::to_string(n) + ")");
    }

    const nlohmann::json& layer;
    const std::string prefix;
    std::size_t n = 0;
};

}  // namespace

// The condition DSP's rate must equal expected_sample_rate exactly, so 44100 against 48000 throws.
WaveNetConfig WaveNetConfig::from_json(const nlohmann::json& config, double expected_sample_rate)
{
    WaveNetConfig result;
    const auto condition = config.find("condition_dsp");
    if (condition != config.end() && !condition->is_null()) {
        result.condition_dsp = load_model_from_json(*condition);
        const double rate = result.condition_dsp->GetExpectedSampleRate();
        if (rate != expected_sample_rate)
            throw std::runtime_error("Condition DSP expected sample rate (" + format_rate(rate) +
                                     ") doesn't match WaveNet expected sample rate (" +
                                     format_rate(expected_sample_rate) + ")!\n");
    }
    // The index goes into each parser's error prefix.
    std::size_t index = 0;
    for (const auto& layer : config.at("layers"))
        result.layer_array_params.push_back(LayerArrayParser(layer, index++).parse());

    const auto head = config.find("head");
    result.with_head = head != config.end() && !head->is_null();
    result.head_scale = config.at("head_scale").get<float>();
    result.in_channels = config_int(config, "in_channels", 1, "WaveNet config: in_channels", 1, kMaxChannels);
    // Checked after the loop, since an empty "layers" array parses without error.
    if (result.layer_array_params.empty())
        throw std::runtime_error("WaveNet config requires at least one layer array");
    if (result.with_head) {
        const int last_head_size = result.layer_array_params.back().head_size;
        // head.in_channels is optional but must match when given; the head always takes its input
        // size from the last array's head_size.
        const auto given = head->find("in_channels");
        if (given != head->end() && !given->is_null()) {
            const int in_channels = config_int(*given, "WaveNet config: head.in_channels");
            if (in_channels != last_head_size)
                throw std::runtime_error("WaveNet config: head.in_channels (" + std::to_string(in_channels) +
                                         ") must equal last layer's head_size (" + std::to_string(last_head_size) +
                                         ")");
        }
        HeadParams h;
        h.in_channels = last_head_size;
        h.channels = config_int(head->at("channels"), "WaveNet config: head.channels", 1, kMaxChannels);
        h.out_channels = config_int(head->at("out_channels"), "WaveNet config: head.out_channels", 1, kMaxChannels);
        h.kernel_sizes = config_ints(head->at("kernel_sizes"), "WaveNet config: head.kernel_sizes");
        h.activation = ActivationConfig::from_json(head->at("activation"));
        if (h.kernel_sizes.empty())
            throw std::runtime_error("WaveNet config: head.kernel_sizes must be non-empty");
        result.head = std::move(h);
    }
    return result;
}

std::unique_ptr<DSP> WaveNetConfig::create(std::vector<float> weights, double sample_rate)
{
    // condition_dsp is passed with std::move; the other fields are passed as they are.
    return std::make_unique<WaveNet>(in_channels, layer_array_params, with_head, head, weights,
                                     std::move(condition_dsp), head_scale, sample_rate);
}

}  // namespace nam::wavenet
