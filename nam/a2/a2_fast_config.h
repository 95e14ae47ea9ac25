#pragma once
// Configuration of a WaveNet file of the A2 layout: only its residual width
// varies, everything else is fixed by the layout.
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "nam/model/model_config.h"
#include "nam/a2/a2_shape.h"

namespace nam::wavenet {

class A2FastConfig : public ModelConfig {
public:
    // Builds A2FastModel<8> or A2FastModel<3>; other widths throw.
    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;

    int channels = 0;
};

// Throws std::runtime_error when the config is not of the A2 layout.
std::unique_ptr<A2FastConfig> create_a2_fast_config(const nlohmann::json& config);

}  // namespace nam::wavenet
