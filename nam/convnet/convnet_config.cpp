/*
 * Turns a ConvNet's JSON "config" into a ConvNetConfig and builds the model from it with the
 * file's weights.
 */
#include "nam/convnet/convnet_config.h"

#include "nam/convnet/convnet.h"
#include "nam/loading/config_values.h"

namespace nam::convnet {

ConvNetConfig ConvNetConfig::from_json(const nlohmann::json& config)
{
    ConvNetConfig parsed;
    parsed.channels = config_int(config.at("channels"), "ConvNet config: channels", 1, kMaxChannels);
    // No range is given for the dilations here; the ConvNet constructor rejects values below 1 and
    // a sum above kMaxReceptiveField.
    parsed.dilations = config_ints(config.at("dilations"), "ConvNet config: dilations");
    parsed.batchnorm = config.at("batchnorm").get<bool>();
    parsed.activation = activations::ActivationConfig::from_json(config.at("activation"));
    // These three keys are read by name with 1 passed as the fallback value, and each is bounded
    // to 1..kMaxChannels like channels.
    parsed.groups = config_int(config, "groups", 1, "ConvNet config: groups", 1, kMaxChannels);
    parsed.in_channels = config_int(config, "in_channels", 1, "ConvNet config: in_channels", 1, kMaxChannels);
    parsed.out_channels = config_int(config, "out_channels", 1, "ConvNet config: out_channels", 1, kMaxChannels);
    return parsed;
}

std::unique_ptr<DSP> ConvNetConfig::create(std::vector<float> weights, double sample_rate)
{
    return std::make_unique<ConvNet>(in_channels, out_channels, channels, dilations, batchnorm, activation, weights,
                                     sample_rate, groups);
}

// Parsing needs no sample rate; create() later receives it and passes it to the model as its
// expected rate.
std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double /*sample_rate*/)
{
    return std::make_unique<ConvNetConfig>(ConvNetConfig::from_json(config));
}

}  // namespace nam::convnet
