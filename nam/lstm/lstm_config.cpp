#include "nam/lstm/lstm_config.h"

#include "nam/lstm/lstm.h"

namespace nam::lstm {

LSTMConfig LSTMConfig::from_json(const nlohmann::json& config)
{
    LSTMConfig parsed;
    parsed.num_layers = config.at("num_layers").get<int>();
    parsed.input_size = config.at("input_size").get<int>();
    parsed.hidden_size = config.at("hidden_size").get<int>();
    parsed.in_channels = config.value("in_channels", 1);
    parsed.out_channels = config.value("out_channels", 1);
    return parsed;
}

std::unique_ptr<DSP> LSTMConfig::create(std::vector<float> weights, double sample_rate)
{
    return std::make_unique<LSTM>(in_channels, out_channels, num_layers, input_size, hidden_size, weights,
                                  sample_rate);
}

std::unique_ptr<ModelConfig> parse_config(const nlohmann::json& config, double /*sample_rate*/)
{
    return std::make_unique<LSTMConfig>(LSTMConfig::from_json(config));
}

}  // namespace nam::lstm
