// ConvNet files and calls that must be refused with a clear error instead of writing outside the
// model's buffers or overflowing: unsized processing, hostile dilations and sizes.
#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "nam/convnet/convnet.h"
#include "nam/loading/loader.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/error_message.h"

namespace nam::convnet {
namespace {

using vantrel::test::errorOf;

const activations::ActivationConfig kTanh = activations::ActivationConfig::simple(activations::ActivationType::Tanh);

// process() copied the block into its input matrix before anything checked its length,
// so an unsized model (or a block longer than prepared) wrote past that matrix.
TEST(MalformedConvNet, ProcessChecksTheBlockLengthBeforeWriting)
{
    ConvNet model(1, 1, 2, {1, 2}, false, kTanh, std::vector<float>(19, 0.1f), 48000.0);
    std::vector<float> input(64, 0.25f), output(64, 0.0f);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    model.process(in, out, 8);
    EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 8), std::vector<float>(8, 0.0f)) << "never sized";
    model.SetMaxBufferSize(16);
    std::fill(output.begin(), output.end(), 1.0f);
    model.process(in, out, 64);
    EXPECT_EQ(output, std::vector<float>(64, 0.0f));
    model.process(in, out, 16);
    EXPECT_NE(output[15], 0.0f);
}

// A block that was refused plays silence and changes nothing: the model continues as if it had never come.
TEST(MalformedConvNet, RefusedBlockLeavesTheModelAsItWas)
{
    const std::vector<float> weights(19, 0.1f);
    ConvNet refused(1, 1, 2, {1, 2}, false, kTanh, weights, 48000.0);
    ConvNet plain(1, 1, 2, {1, 2}, false, kTanh, weights, 48000.0);
    refused.SetMaxBufferSize(8);
    plain.SetMaxBufferSize(8);
    std::vector<float> input(32), a(32), b(32);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.01f * static_cast<float>(i);
    const float* in[] = {input.data()};
    float* out_a[] = {a.data()};
    float* out_b[] = {b.data()};
    refused.process(in, out_a, 8);
    plain.process(in, out_b, 8);
    refused.process(in, out_a, 32);
    refused.process(in, out_a, 8);
    plain.process(in, out_b, 8);
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 8), std::vector<float>(b.begin(), b.begin() + 8));
}

// The prewarm length was accumulate(..., 0) in int, and the largest dilation sized the
// input history (32 x dilation floats) before the weights were counted.
TEST(MalformedConvNet, HostileDilationsAreRefused)
{
    const std::vector<float> weights(19, 0.1f);
    EXPECT_EQ(errorOf([&] {
                  ConvNet(1, 1, 2, {1 << 30, 1 << 30}, false, kTanh, weights, 48000.0);
              }),
              "ConvNet: dilations add up to more than 1048576 samples");
    EXPECT_EQ(errorOf([&] {
                  ConvNet(1, 1, 2, {INT_MAX, INT_MAX}, false, kTanh, weights, 48000.0);
              }),
              "ConvNet: dilations add up to more than 1048576 samples");
    EXPECT_EQ(errorOf([&] {
                  ConvNet(1, 1, 2, {1, -4}, false, kTanh, weights, 48000.0);
              }),
              "ConvNet: dilation 1 must be >= 1 (got -4)");
    EXPECT_EQ(errorOf([&] {
                  ConvNet(1, 1, 2, {0, 1}, false, kTanh, weights, 48000.0);
              }),
              "ConvNet: dilation 0 must be >= 1 (got 0)");
    ConvNet largest(1, 1, 2, {1 << 19, 1 << 19}, false, kTanh, weights, 48000.0);
    EXPECT_EQ(largest.PrewarmSamples(), (1 << 20) + 1);
}

// Sizes beyond the limits, and weight lists that do not fit, are refused before anything of that
// size is allocated.
TEST(MalformedConvNet, SizesAreCheckedBeforeAllocating)
{
    EXPECT_EQ(errorOf([&] { ConvNet(1, 1, 100000, {1}, false, kTanh, {}, 48000.0); }),
              "ConvNet: channels must be from 1 to 1024 (got 100000)");
    EXPECT_EQ(errorOf([&] { ConvNet(0, 1, 2, {1}, false, kTanh, {}, 48000.0); }),
              "ConvNet: in_channels must be from 1 to 1024 (got 0)");
    EXPECT_EQ(errorOf([&] {
                  ConvNet(1, 1, 1024, {1, 1}, false, kTanh, {}, 48000.0);
              }),
              "ConvNet weight list is too short: expected 2102273, got 0");
    EXPECT_EQ(errorOf([&] { ConvNet(1, 1, 3, {1}, false, kTanh, std::vector<float>(100), 48000.0, 2); }),
              "in_channels (1) must be divisible by numGroups (2)");
}

TEST(MalformedConvNet, ConfigIntegersMustBeWholeNumbers)
{
    nlohmann::json file = {
        {"version", "0.5.0"},
        {"architecture", "ConvNet"},
        {"config", {{"channels", 2}, {"dilations", {1, 2}}, {"batchnorm", false}, {"activation", "Tanh"}}},
        {"weights", std::vector<float>(19, 0.1f)}};
    EXPECT_EQ(errorOf([&] { load_model_from_json(file); }), "(no error)");
    file["config"]["dilations"][1] = 1e20;
    EXPECT_EQ(errorOf([&] { load_model_from_json(file); }),
              "ConvNet config: dilations must be a whole number from -2147483648 to 2147483647, not 1e+20");
    file["config"]["dilations"][1] = 2;
    file["config"]["channels"] = 2.5;
    EXPECT_EQ(errorOf([&] { load_model_from_json(file); }),
              "ConvNet config: channels must be a whole number from 1 to 1024, not 2.5");
}

}  // namespace
}  // namespace nam::convnet
