// Models inside models: sequences, containers and condition models must size the models they
// hold, containers refuse submodels whose channels they cannot pass on, and nesting is bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "nam/container/container_model.h"
#include "nam/convnet/convnet.h"
#include "nam/linear/linear.h"
#include "nam/loading/loader.h"
#include "nam/sequential/sequential_model.h"
#include "tests/nam/support/block_runner.h"
#include "tests/nam/support/wavenet_model_builder.h"
#include "tests/support/error_message.h"

namespace {

using nlohmann::json;
using vantrel::test::errorOf;
using vantrel::test::FloatSignal;
using vantrel::test::process_in_blocks;
using vantrel::test::random_signal;
using vantrel::test::random_weights;

// A ConvNet file: 1 input, `outputs` outputs, 2 channels, dilations 1 and 2, no batch norm.
json convnet_file(int outputs = 1, unsigned seed = 1)
{
    const std::size_t weights = (2 * 1 * 2 + 2) + (2 * 2 * 2 + 2) + 2 * static_cast<std::size_t>(outputs) + outputs;
    return {{"version", "0.5.0"},
            {"architecture", "ConvNet"},
            {"config",
             {{"channels", 2},
              {"dilations", {1, 2}},
              {"batchnorm", false},
              {"activation", "Tanh"},
              {"out_channels", outputs}}},
            {"weights", random_weights(weights, seed, 0.5f)}};
}

json sequential_file(std::vector<json> models)
{
    return {{"version", "0.5.0"},
            {"architecture", "Sequential"},
            {"config", {{"models", models}}},
            {"weights", json::array()}};
}

json container_file(const json& model)
{
    return {{"version", "0.5.0"},
            {"architecture", "SlimmableContainer"},
            {"config", {{"submodels", {{{"max_value", 1.0}, {"model", model}}}}}},
            {"weights", json::array()}};
}

// A small WaveNet whose condition is `condition` (one input, condition_size outputs).
json wavenet_conditioned_by(const json& condition, int condition_size)
{
    using namespace vantrel::test;
    WaveNetSpec net;
    net.arrays.push_back(uniform_array(1, condition_size, 3, 1, {1, 2}, 2));
    json file = model_file_json(net, random_weights(weight_count(net), 5));
    file["config"]["condition_dsp"] = condition;
    return file;
}

void expect_finite(const FloatSignal& signal)
{
    for (const auto& channel : signal)
        for (float value : channel)
            ASSERT_TRUE(std::isfinite(value));
}

// Sequential.Reset(rate, 0) prewarms the chain in blocks of 4096 through
// SetMaxBufferSize, which did not reach the children, so the ConvNet child wrote past its block input.
TEST(NestedModels, SequentialResetWithBlockSizeZeroSizesItsChildren)
{
    auto chain = nam::load_model_from_json(sequential_file({convnet_file()}));
    auto alone = nam::load_model_from_json(convnet_file());
    chain->Reset(48000.0, 0);
    alone->Reset(48000.0, 0);
    const FloatSignal input = random_signal(1, 5000, 2);
    const FloatSignal expected = process_in_blocks(*alone, input, {4096, 7});
    EXPECT_EQ(process_in_blocks(*chain, input, {4096, 7}), expected);
}

TEST(NestedModels, SequentialSetMaxBufferSizeSizesItsChildren)
{
    auto chain = nam::load_model_from_json(sequential_file({convnet_file(), convnet_file(1, 2)}));
    chain->SetMaxBufferSize(32);
    expect_finite(process_in_blocks(*chain, random_signal(1, 100, 3), {32, 1, 17}));
}

TEST(NestedModels, ContainerSetMaxBufferSizeSizesTheActiveSubmodel)
{
    auto container = nam::load_model_from_json(container_file(convnet_file()));
    container->SetMaxBufferSize(32);
    expect_finite(process_in_blocks(*container, random_signal(1, 100, 3), {32, 5}));
}

// A WaveNet sizes its condition model with SetMaxBufferSize only, so a ConvNet inside a
// Sequential or a container there was never sized and the prewarm inside Reset wrote past it.
TEST(NestedModels, WaveNetConditionedByASequenceOrAContainerHoldingAConvNet)
{
    const std::pair<json, int> conditions[] = {
        {sequential_file({convnet_file(2)}), 2},
        {container_file(convnet_file(1)), 1},
        {sequential_file({container_file(convnet_file(1)), convnet_file(2)}), 2}};
    for (const auto& [condition, rows] : conditions) {
        auto model = nam::load_model_from_json(wavenet_conditioned_by(condition, rows));
        for (int block : {64, 1, 0}) {
            model->Reset(48000.0, block);
            const int largest = block > 0 ? block : 4096;
            expect_finite(process_in_blocks(*model, random_signal(1, 300, 4), {largest, 1, largest / 2 + 1}));
        }
    }
}

// A slimmable WaveNet as a condition model is sized through SetMaxBufferSize as well.
TEST(NestedModels, WaveNetConditionedByASlimmableWaveNet)
{
    using namespace vantrel::test;
    WaveNetSpec slim;
    slim.arrays.push_back(uniform_array(1, 1, 4, 1, {1, 2}, 2));
    json condition = model_file_json(slim, random_weights(weight_count(slim), 9));
    condition["config"]["layers"][0]["slimmable"] = {{"method", "slice_channels_uniform"},
                                                     {"kwargs", {{"allowed_channels", {2, 4}}}}};
    auto model = nam::load_model_from_json(wavenet_conditioned_by(condition, 1));
    model->Reset(48000.0, 32);
    expect_finite(process_in_blocks(*model, random_signal(1, 100, 4), {32, 3}));
}

// A container declares one input and one output, so a submodel with more would write
// through output pointers the caller never gave it.
TEST(NestedModels, ContainerRefusesSubmodelsWithMoreThanOneChannel)
{
    const auto make = [](int in, int out) {
        std::vector<nam::container::Submodel> submodels;
        submodels.push_back({0.5, std::make_unique<nam::Linear>(1, 1, 1, false, std::vector<float> {1.0f},
                                                                nam::linear::LinearImplementation::Direct, -1.0)});
        submodels.push_back(
            {1.0, std::make_unique<nam::Linear>(in, out, 1, false, std::vector<float>(in == out ? 1 : 2, 1.0f),
                                                nam::linear::LinearImplementation::Direct, -1.0)});
        nam::container::ContainerModel container(std::move(submodels), -1.0);
    };
    EXPECT_EQ(errorOf([&] { make(1, 2); }),
              "ContainerModel: submodel 1 has 1 input and 2 output channels; a container's submodels must have "
              "one of each");
    EXPECT_EQ(errorOf([&] { make(2, 2); }),
              "ContainerModel: submodel 1 has 2 input and 2 output channels; a container's submodels must have "
              "one of each");
    EXPECT_EQ(errorOf([&] { make(1, 1); }), "(no error)");
    EXPECT_EQ(errorOf([&] { nam::load_model_from_json(container_file(convnet_file(2))); }),
              "ContainerModel: submodel 0 has 1 input and 2 output channels; a container's submodels must have "
              "one of each");
}

// What a sequence declares always agrees with what it passes on: its first child's inputs, its
// last child's outputs, and every boundary in between is checked when it is built.
TEST(NestedModels, SequenceDeclaresTheChannelsOfItsEnds)
{
    auto chain = nam::load_model_from_json(sequential_file({convnet_file(1), sequential_file({convnet_file(2)})}));
    EXPECT_EQ(chain->NumInputChannels(), 1);
    EXPECT_EQ(chain->NumOutputChannels(), 2);
    EXPECT_NE(errorOf([&] {
                  nam::load_model_from_json(sequential_file({convnet_file(1), convnet_file(2), convnet_file(1)}));
              }).find("channel mismatch between submodels 1 and 2"),
              std::string::npos);
    auto wide = nam::load_model_from_json(sequential_file({convnet_file(2)}));
    EXPECT_EQ(wide->NumOutputChannels(), 2);
    wide->Reset(48000.0, 16);
    expect_finite(process_in_blocks(*wide, random_signal(1, 40, 1), {16, 3}));
}

// Models nest through condition models, sequences and containers; a file cannot nest them so
// deep that building runs out of stack.
TEST(NestedModels, NestingIsLimited)
{
    json nested = convnet_file();
    for (int level = 1; level < 16; ++level)
        nested = sequential_file({nested});
    EXPECT_EQ(errorOf([&] { nam::load_model_from_json(nested); }), "(no error)");
    nested = sequential_file({nested});
    EXPECT_EQ(errorOf([&] { nam::load_model_from_json(nested); }),
              "Model files may nest models at most 16 levels deep");
}

}  // namespace
