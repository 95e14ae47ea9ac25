// Checks that "LSTM" model files load with their configuration and weight checks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "nam/loading/loader.h"
#include "nam/lstm/lstm.h"

namespace nam::lstm {
namespace {

// Wraps a configuration in a model document whose weights are all 0.1, with the count given, so a
// test can set the count against the configuration.
nlohmann::json lstm_file(const nlohmann::json& config, std::size_t weights)
{
    return {{"version", "0.5.0"},
            {"architecture", "LSTM"},
            {"config", config},
            {"weights", std::vector<float>(weights, 0.1f)},
            {"sample_rate", 44100}};
}

TEST(LSTMConfig, LoadsAndChecksTheWeightCount)
{
    const nlohmann::json config = {{"num_layers", 1}, {"input_size", 1}, {"hidden_size", 1}};
    // One layer, one input and hidden 1 need 16 weights: 8 gate weights, 4 biases, the initial h
    // and c, and one head weight with its bias.
    auto model = load_model_from_json(lstm_file(config, 16));
    ASSERT_NE(dynamic_cast<LSTM*>(model.get()), nullptr);
    // This is half of the document's 44100 Hz sample rate.
    EXPECT_EQ(model->PrewarmSamples(), 22050);
    EXPECT_THROW(load_model_from_json(lstm_file(config, 12)), std::runtime_error);

    nlohmann::json two_outputs = config;
    two_outputs["out_channels"] = 2;
    // A second output adds one head weight and one bias, 18 in all.
    EXPECT_EQ(load_model_from_json(lstm_file(two_outputs, 18))->NumOutputChannels(), 2);
    // With hidden_size missing, the lookup throws nlohmann's out_of_range, not runtime_error.
    EXPECT_THROW(load_model_from_json(lstm_file({{"num_layers", 1}, {"input_size", 1}}, 16)),
                 nlohmann::json::out_of_range);
}

}  // namespace
}  // namespace nam::lstm
