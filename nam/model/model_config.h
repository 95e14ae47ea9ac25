#pragma once
// The parsed configuration of one architecture, and the parser type that the
// loader's registry maps architecture names to.
#include "nam/model/dsp.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace nam {

// Built by an architecture's ConfigParser from the model file's "config";
// create() checks the weights against it and builds the model.
class ModelConfig {
public:
    virtual ~ModelConfig() = default;
    virtual std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) = 0;
};

// (the "config" JSON value, the expected sample rate or -1) -> configuration.
using ConfigParser = std::function<std::unique_ptr<ModelConfig>(const nlohmann::json& config, double sample_rate)>;

}  // namespace nam
