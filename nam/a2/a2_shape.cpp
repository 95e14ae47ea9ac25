/*
 * Checks a WaveNet config JSON against the single A2 layout the fast model implements. That layout
 * is one layer array with one input, 3 or 8 channels equal to its bottleneck, the fixed kernel
 * sizes and dilations, and LeakyReLU 0.01 throughout. It has no gating, FiLM, grouping or
 * slimming, an active 1x1, and a biased 16-tap single-output head. A mismatch returns false, and
 * wrong-typed values can raise the library's type_error.
 */
#include "nam/a2/a2_shape.h"
#include "nam/loading/config_values.h"
#include "nam/a2/a2_layout.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

namespace nam::wavenet {
namespace {

// Every one of these must be inactive for the layout to match.
constexpr const char* kFilmKeys[] = {"conv_pre_film",         "conv_post_film",      "input_mixin_pre_film",
                                     "input_mixin_post_film", "activation_pre_film", "activation_post_film",
                                     "layer1x1_post_film",    "head1x1_post_film"};

// object[key] as a whole number, fallback when absent. A number that is not whole or beyond 64 bits
// (2.5, 1e300) reads as a value no A2 check accepts, so the generic parser reports it; a value of
// the wrong type raises the library's type_error, as value() does.
int64_t whole_or(const nlohmann::json& object, const char* key, int64_t fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_number())
        return it->get<int64_t>();
    return whole_number(*it).value_or(INT64_MIN);
}

bool absent_or_null(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

bool integers_equal(const nlohmann::json& value, const std::array<int, kA2LayerCount>& expected)
{
    // Entries must be JSON integers, so 6.0 fails here.
    if (!value.is_array() || value.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!value[i].is_number_integer() || value[i].get<long long>() != expected[i])
            return false;
    return true;
}

bool all_leaky_relu(const nlohmann::json& value)
{
    if (!value.is_array() || value.size() != kA2LayerCount)
        return false;
    for (const auto& activation : value) {
        if (!activation.is_object())
            return false;
        const auto type = activation.find("type");
        if (type == activation.end() || *type != "LeakyReLU")
            return false;
        // A missing negative_slope reads as 0.0 and fails; the 1e-7 tolerance accepts slopes that
        // differ from 0.01 only by rounding.
        if (std::abs(activation.value("negative_slope", 0.0) - 0.01) > 1e-7)
            return false;
    }
    return true;
}

bool all_equal_to(const nlohmann::json& value, const nlohmann::json& expected)
{
    if (!value.is_array() || value.size() != kA2LayerCount)
        return false;
    for (const auto& entry : value)
        if (entry != expected)
            return false;
    return true;
}

// An object FiLM entry without "active" switches the FiLM on in the generic
// parser, so only an explicit false keeps it off here too.
bool film_inactive(const nlohmann::json& layer, const char* key)
{
    const auto it = layer.find(key);
    if (it == layer.end() || it->is_null() || *it == false)
        return true;
    // Anything else, such as true or a string, counts as active.
    return it->is_object() && !it->value("active", true);
}

bool layer_array_matches(const nlohmann::json& layer)
{
    if (!layer.is_object())
        return false;
    if (whole_or(layer, "input_size", 0) != 1 || whole_or(layer, "condition_size", 0) != 1)
        return false;
    const int64_t channels = whole_or(layer, "channels", 0);
    // A missing channels or bottleneck reads 0 and fails.
    if (channels != whole_or(layer, "bottleneck", 0) || (channels != 3 && channels != 8))
        return false;
    if (!layer.contains("kernel_sizes") || !integers_equal(layer["kernel_sizes"], kA2KernelSizes))
        return false;
    if (!layer.contains("dilations") || !integers_equal(layer["dilations"], kA2Dilations))
        return false;
    if (!layer.contains("activation") || !all_leaky_relu(layer["activation"]))
        return false;
    // gating_mode may be absent or null, otherwise all 23 entries must be "none"; gated rejects
    // only a boolean true.
    if (!absent_or_null(layer, "gating_mode") && !all_equal_to(layer["gating_mode"], "none"))
        return false;
    if (layer.contains("gated") && layer["gated"].is_boolean() && layer["gated"].get<bool>())
        return false;
    if (!absent_or_null(layer, "secondary_activation") && !all_equal_to(layer["secondary_activation"], nullptr))
        return false;
    // A head1x1 that is absent, not an object, or lacks active true is accepted.
    if (layer.contains("head1x1") && layer["head1x1"].is_object() && layer["head1x1"].value("active", false))
        return false;
    if (!layer.contains("layer1x1") || !layer["layer1x1"].is_object())
        return false;
    const auto& layer1x1 = layer["layer1x1"];
    if (!layer1x1.value("active", false) || whole_or(layer1x1, "groups", 1) != 1)
        return false;
    if (!layer.contains("head") || !layer["head"].is_object())
        return false;
    const auto& head = layer["head"];
    // Matches the fast model's single output, kHeadTaps of 16 and head_bias; head_dilation
    // defaults to 1.
    if (whole_or(head, "out_channels", 0) != 1 || whole_or(head, "kernel_size", 0) != 16 ||
        whole_or(head, "head_dilation", 1) != 1 || !head.value("bias", false))
        return false;
    for (const char* key : kFilmKeys)
        if (!film_inactive(layer, key))
            return false;
    if (whole_or(layer, "groups_input", 1) != 1 || whole_or(layer, "groups_input_mixin", 1) != 1)
        return false;
    return absent_or_null(layer, "slimmable");
}

}  // namespace

bool is_a2_shape(const nlohmann::json& config)
{
    if (!config.is_object())
        return false;
    const auto layers = config.find("layers");
    if (layers == config.end() || !layers->is_array() || layers->size() != 1)
        return false;
    // A top-level head or condition_dsp rules the layout out, and head_scale must be present and
    // numeric.
    if (!absent_or_null(config, "head") || !absent_or_null(config, "condition_dsp"))
        return false;
    const auto scale = config.find("head_scale");
    if (scale == config.end() || !scale->is_number())
        return false;
    if (whole_or(config, "in_channels", 1) != 1)
        return false;
    return layer_array_matches(layers->front());
}

// Reads through operator[] without checks, so call it only after is_a2_shape returned true.
int a2_channel_count(const nlohmann::json& config)
{
    return static_cast<int>(whole_or(config["layers"][0], "channels", 0));
}

}  // namespace nam::wavenet
