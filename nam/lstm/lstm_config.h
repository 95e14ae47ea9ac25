#pragma once
// The "LSTM" architecture's configuration, parsed from a model file's "config".
#include <memory>

#include <nlohmann/json.hpp>

#include "nam/model/model_config.h"

namespace nam::lstm {

struct LSTMConfig : public ModelConfig {
    int num_layers = 0;
    int input_size = 0;
    int hidden_size = 0;
    int in_channels = 1;
    int out_channels = 1;

    // "num_layers", "input_size" and "hidden_size" are required (the JSON library's error when absent).
    static LSTMConfig from_json(const nlohmann::json& config);
    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;
};

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate);

}  // namespace nam::lstm
