#pragma once
// The "SlimmableContainer" architecture: the config holds complete nested model files.
#include <memory>

#include <nlohmann/json.hpp>

#include "nam/model/model_config.h"

namespace nam::container {

struct ContainerConfig : public ModelConfig {
    nlohmann::json config;
    double sample_rate = -1.0;

    // Builds every submodel from "submodels" (the top-level weights are not used).
    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;
};

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate);

}  // namespace nam::container
