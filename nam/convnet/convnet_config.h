#pragma once
// The "ConvNet" architecture's configuration, parsed from a model file's "config".
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "nam/layers/activations.h"
#include "nam/model/model_config.h"

namespace nam::convnet {

struct ConvNetConfig : public ModelConfig {
    int channels = 0;
    std::vector<int> dilations;
    bool batchnorm = false;
    activations::ActivationConfig activation;
    int groups = 1;
    int in_channels = 1;
    int out_channels = 1;

    // "channels", "dilations", "batchnorm" and "activation" are required (the JSON library's error when absent).
    static ConvNetConfig from_json(const nlohmann::json& config);
    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;
};

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate);

}  // namespace nam::convnet
