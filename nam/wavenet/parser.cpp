#include "nam/wavenet/parser.h"

#include <stdexcept>
#include <string>

#include "nam/wavenet/a2_fast_config.h"
#include "nam/wavenet/config.h"

namespace nam::wavenet {
namespace {

// Channel-slimmable files need their own model, which this build does not
// have yet; refuse them clearly instead of building a wrong model.
void reject_slimmable(const nlohmann::json& config) {
    const auto layers = config.find("layers");
    if (layers == config.end() || !layers->is_array()) return;
    for (const auto& layer : *layers) {
        if (!layer.is_object()) continue;
        const auto slimmable = layer.find("slimmable");
        if (slimmable == layer.end() || !slimmable->is_object()) continue;
        const std::string method = slimmable->value("method", std::string());
        if (method.empty()) continue;
        if (method == "slice_channels_uniform")
            throw std::runtime_error("SlimmableWavenet: method 'slice_channels_uniform' is not supported yet");
        throw std::runtime_error("SlimmableWavenet: unsupported slimmable method '" + method + "'");
    }
}

}  // namespace

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate) {
    reject_slimmable(config);
    if (is_a2_shape(config)) return create_a2_fast_config(config);
    return std::make_unique<WaveNetConfig>(WaveNetConfig::from_json(config, sample_rate));
}

}  // namespace nam::wavenet
