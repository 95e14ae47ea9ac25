/*
 * Chooses which model configuration a "config" object becomes. A layer naming a slimmable method
 * gives the slimmable model. Otherwise a match from is_a2_shape() gives the A2 fast form, and
 * anything else becomes the generic WaveNet read by from_json().
 */
#include "nam/wavenet/parser.h"

#include <stdexcept>
#include <string>

#include "nam/slimmable_wavenet/slimmable_wavenet_config.h"
#include "nam/a2/a2_fast_config.h"
#include "nam/wavenet/config.h"

namespace nam::wavenet {
namespace {

// Channel-slimmable files get their own model; an unknown method is refused.
bool is_slimmable(const nlohmann::json& config)
{
    // A config with no "layers" array is not slimmable. Layers that are not objects, or that lack
    // a non-empty "slimmable.method", are skipped, and the first layer naming a method decides.
    const auto layers = config.find("layers");
    if (layers == config.end() || !layers->is_array())
        return false;
    for (const auto& layer : *layers) {
        if (!layer.is_object())
            continue;
        const auto slimmable = layer.find("slimmable");
        if (slimmable == layer.end() || !slimmable->is_object())
            continue;
        const std::string method = slimmable->value("method", std::string());
        if (method.empty())
            continue;
        if (method == "slice_channels_uniform")
            return true;
        // An unknown method throws instead of falling back, so such a file is refused rather than
        // loaded as a plain WaveNet.
        throw std::runtime_error("SlimmableWavenet: unsupported slimmable method '" + method + "'");
    }
    return false;
}

}  // namespace

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate)
{
    if (is_slimmable(config)) {
        auto slimmable = std::make_unique<slimmable_wavenet::SlimmableWavenetConfig>();
        slimmable->config = config;
        slimmable->expected_sample_rate = sample_rate;
        return slimmable;
    }
    if (is_a2_shape(config))
        return create_a2_fast_config(config);
    return std::make_unique<WaveNetConfig>(WaveNetConfig::from_json(config, sample_rate));
}

}  // namespace nam::wavenet
