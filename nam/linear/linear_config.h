#pragma once
// The "Linear" architecture's configuration, parsed from a model file's "config".
#include <memory>

#include <nlohmann/json.hpp>

#include "nam/linear/linear_implementation.h"
#include "nam/model/model_config.h"

namespace nam::linear {

struct LinearConfig : public ModelConfig {
    int receptive_field = 0;
    bool bias = false;
    int in_channels = 1;
    int out_channels = 1;
    LinearImplementation implementation = LinearImplementation::Auto;

    // "receptive_field" and "bias" are required (the JSON library's error when absent).
    static LinearConfig from_json(const nlohmann::json& config);
    // sample_rate becomes the model's training rate (-1 when unknown).
    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;
};

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate);

}  // namespace nam::linear
