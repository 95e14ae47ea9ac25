#pragma once
// The "WaveNet" entry of the config-parser registry: picks the slimmable, the
// A2 fast or the generic WaveNet configuration for a "config" object.
#include <memory>

#include <nlohmann/json.hpp>

#include "nam/model/model_config.h"

namespace nam::wavenet {

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double sample_rate);

}  // namespace nam::wavenet
