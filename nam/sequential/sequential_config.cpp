/*
 * Turns a Sequential model file into a chain of models. parse_config only keeps a copy of the
 * "config" JSON. create() checks that JSON's shape, builds each entry of "models" as a complete
 * model through the loader, and hands them to SequentialModel, which checks that they fit
 * together.
 */
#include "nam/sequential/sequential_config.h"

#include <stdexcept>

#include "nam/loading/loader.h"
#include "nam/sequential/sequential_model.h"

namespace nam::sequential {

std::unique_ptr<DSP> SequentialConfig::create(std::vector<float> weights, double sample_rate)
{
    if (!weights.empty())
        throw std::runtime_error("Sequential: top-level weights must be empty; weights belong to the child models");
    if (!config.is_object() || !config.contains("models"))
        throw std::runtime_error("Sequential: config must contain a 'models' array");
    const nlohmann::json& children = config["models"];
    if (!children.is_array() || children.empty())
        throw std::runtime_error("Sequential: 'models' must be a non-empty array");
    std::vector<std::unique_ptr<DSP>> models;
    for (const nlohmann::json& child : children) {
        if (!child.is_object() || !child.contains("version") || !child.contains("architecture") ||
            !child.contains("config") || !child.contains("weights"))
            throw std::runtime_error(
                "Sequential: each child must be a complete NAM model with version, architecture, config, and weights");
        ModelData data;
        model_data_from_json(child, data);
        // Array order is chain order: the first child receives the chain's input.
        models.push_back(build_model(std::move(data)));
    }
    return std::make_unique<SequentialModel>(std::move(models), sample_rate);
}

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double /*sample_rate*/)
{
    auto parsed = std::make_unique<SequentialConfig>();
    // The parser ignores its sample rate; the chain receives one through create().
    parsed->config = config;
    return parsed;
}

}  // namespace nam::sequential
