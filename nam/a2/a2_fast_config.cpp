/*
 * Builds A2 fast models from a model config in two steps. create_a2_fast_config first rejects JSON
 * that fails is_a2_shape and records the channel count. Later, create picks the A2FastModel
 * instance for that count, 8 or 3. Any other count throws std::runtime_error from create, and a
 * non-A2 config throws before any A2FastConfig exists.
 */
#include "nam/a2/a2_fast_config.h"

#include <stdexcept>
#include <string>

#include "nam/a2/a2_fast_model.h"

namespace nam::wavenet {

std::unique_ptr<DSP> A2FastConfig::create(std::vector<float> weights, double sample_rate)
{
    // The channel count is a template argument of A2FastModel, so each supported count needs its
    // own branch.
    if (channels == 8)
        return std::make_unique<A2FastModel<8>>(weights, sample_rate);
    if (channels == 3)
        return std::make_unique<A2FastModel<3>>(weights, sample_rate);
    throw std::runtime_error("A2FastConfig: unsupported channel count " + std::to_string(channels));
}

std::unique_ptr<A2FastConfig> create_a2_fast_config(const nlohmann::json& config)
{
    if (!is_a2_shape(config))
        throw std::runtime_error("create_a2_fast_config: config does not match A2 shape");
    auto result = std::make_unique<A2FastConfig>();
    // Only the channel count is kept; create needs nothing else from the JSON.
    result->channels = a2_channel_count(config);
    return result;
}

}  // namespace nam::wavenet
