#pragma once
// The "Sequential" architecture: the config holds the chain's complete nested model files.
#include <memory>

#include <nlohmann/json.hpp>

#include "nam/model/model_config.h"

namespace nam::sequential {

struct SequentialConfig : public ModelConfig {
    nlohmann::json config;

    // The top-level weights must be empty: each child carries its own.
    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;
};

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate);

}  // namespace nam::sequential
