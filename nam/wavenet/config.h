#pragma once
// The "config" object of a WaveNet model file, parsed into the records a
// WaveNet is built from. Parsing runs off the audio thread and allocates.
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "nam/model/dsp.h"
#include "nam/model/model_config.h"
#include "nam/wavenet/params.h"

namespace nam::wavenet {

class WaveNetConfig : public ModelConfig {
public:
    // Throws std::runtime_error naming the layer array and the key at fault.
    static WaveNetConfig from_json(const nlohmann::json& config, double expected_sample_rate);

    // Builds the model; the condition DSP moves into it, so create runs once.
    std::unique_ptr<DSP> create(std::vector<float> weights, double sample_rate) override;

    int in_channels = 1;
    std::vector<LayerArrayParams> layer_array_params;
    float head_scale = 1.0f;
    bool with_head = false;
    std::optional<HeadParams> head;
    std::unique_ptr<DSP> condition_dsp;
};

}  // namespace nam::wavenet
