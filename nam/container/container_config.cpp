/*
 * Builds a container model from a JSON list of submodels, each with a max_value and a model loaded
 * by load_model_from_json. parse_config only stores the JSON and sample rate, and create validates
 * it.
 */
#include "nam/container/container_config.h"

#include <stdexcept>

#include "nam/container/container_model.h"
#include "nam/loading/loader.h"

namespace nam::container {

std::unique_ptr<DSP> ContainerConfig::create(std::vector<float> /*weights*/, double sample_rate_)
{
    const auto found = config.is_object() ? config.find("submodels") : config.end();
    if (found == config.end() || !found->is_array() || found->empty())
        throw std::runtime_error("SlimmableContainer: 'submodels' must be a non-empty array");
    std::vector<Submodel> submodels;
    for (const nlohmann::json& entry : *found) {
        // at() throws when max_value or model is missing; the weights argument is unused.
        const double max_value = entry.at("max_value").get<double>();
        submodels.push_back({max_value, load_model_from_json(entry.at("model"))});
    }
    return std::make_unique<ContainerModel>(std::move(submodels), sample_rate_);
}

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate)
{
    auto parsed = std::make_unique<ContainerConfig>();
    parsed->config = config;
    parsed->sample_rate = sample_rate;
    return parsed;
}

}  // namespace nam::container
