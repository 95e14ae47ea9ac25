/*
 * Reads a Linear model's settings from JSON and builds the model from them and its weights.
 * receptive_field and bias must be present, the channel counts fall back to 1 and the
 * implementation to "auto". create hands its sample rate to the model as the expected rate that
 * Reset compares with the processing rate.
 */
#include "nam/linear/linear_config.h"

#include "nam/linear/linear.h"
#include "nam/loading/config_values.h"

namespace nam::linear {

LinearConfig LinearConfig::from_json(const nlohmann::json& config)
{
    LinearConfig parsed;
    parsed.receptive_field = config_int(config.at("receptive_field"), "Linear config: receptive_field", 0);
    parsed.bias = config.at("bias").get<bool>();
    parsed.in_channels = config_int(config, "in_channels", 1, "Linear config: in_channels", 1, kMaxChannels);
    parsed.out_channels = config_int(config, "out_channels", 1, "Linear config: out_channels", 1, kMaxChannels);
    parsed.implementation = parse_linear_implementation(config.value("implementation", std::string("auto")));
    return parsed;
}

std::unique_ptr<DSP> LinearConfig::create(std::vector<float> weights, double sample_rate)
{
    return std::make_unique<Linear>(in_channels, out_channels, receptive_field, bias, weights, implementation,
                                    sample_rate);
}

// The rate argument is ignored here; the rate reaches the model through create.
std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double /*sample_rate*/)
{
    return std::make_unique<LinearConfig>(LinearConfig::from_json(config));
}

}  // namespace nam::linear
