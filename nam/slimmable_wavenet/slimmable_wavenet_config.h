#pragma once
// A "WaveNet" model file with slimmable layer arrays: the whole config is kept and parsed when the
// model is created.
#include <memory>

#include <nlohmann/json.hpp>

#include "nam/model/model_config.h"

namespace nam::slimmable_wavenet {

struct SlimmableWavenetConfig : public ModelConfig {
    nlohmann::json config;
    double expected_sample_rate = -1.0;

    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;
};

}  // namespace nam::slimmable_wavenet
