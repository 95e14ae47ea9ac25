#include "nam/convnet/convnet_config.h"

#include "nam/convnet/convnet.h"

namespace nam::convnet {

ConvNetConfig ConvNetConfig::from_json(const nlohmann::json& config)
{
    ConvNetConfig parsed;
    parsed.channels = config.at("channels").get<int>();
    parsed.dilations = config.at("dilations").get<std::vector<int>>();
    parsed.batchnorm = config.at("batchnorm").get<bool>();
    parsed.activation = activations::ActivationConfig::from_json(config.at("activation"));
    parsed.groups = config.value("groups", 1);
    parsed.in_channels = config.value("in_channels", 1);
    parsed.out_channels = config.value("out_channels", 1);
    return parsed;
}

std::unique_ptr<DSP> ConvNetConfig::create(std::vector<float> weights, double sample_rate)
{
    return std::make_unique<ConvNet>(in_channels, out_channels, channels, dilations, batchnorm, activation, weights,
                                     sample_rate, groups);
}

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double /*sample_rate*/)
{
    return std::make_unique<ConvNetConfig>(ConvNetConfig::from_json(config));
}

}  // namespace nam::convnet
