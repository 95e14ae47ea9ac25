/*
 * Turns an "LSTM" model configuration from JSON into an LSTMConfig, then builds the LSTM model
 * from it together with the flat weight list and the sample rate. from_json reads the three
 * required sizes, each with the bounds passed to config_int. The channel counts are read through
 * config_int's keyed form, with 1 given as their default.
 */
#include "nam/lstm/lstm_config.h"

#include "nam/loading/config_values.h"
#include "nam/lstm/lstm.h"

namespace nam::lstm {

LSTMConfig LSTMConfig::from_json(const nlohmann::json& config)
{
    LSTMConfig parsed;
    parsed.num_layers = config_int(config.at("num_layers"), "LSTM config: num_layers", 0, kMaxLayers);
    parsed.input_size = config_int(config.at("input_size"), "LSTM config: input_size", 0, kMaxChannels);
    parsed.hidden_size = config_int(config.at("hidden_size"), "LSTM config: hidden_size", 0, kMaxChannels);
    parsed.in_channels = config_int(config, "in_channels", 1, "LSTM config: in_channels", 1, kMaxChannels);
    parsed.out_channels = config_int(config, "out_channels", 1, "LSTM config: out_channels", 1, kMaxChannels);
    return parsed;
}

std::unique_ptr<DSP> LSTMConfig::create(std::vector<float> weights, double sample_rate)
{
    return std::make_unique<LSTM>(in_channels, out_channels, num_layers, input_size, hidden_size, weights, sample_rate);
}

// The sample rate is not used while parsing; create() takes it when the model is built.
std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double /*sample_rate*/)
{
    return std::make_unique<LSTMConfig>(LSTMConfig::from_json(config));
}

}  // namespace nam::lstm
