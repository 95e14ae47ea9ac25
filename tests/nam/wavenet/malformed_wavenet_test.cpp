// WaveNet files that must be refused with a clear message rather than read or write outside the
// engine's buffers, and shapes that must play right: kernel size 0, per-channel PReLU slopes on
// padded rows, shapes that do not fit together, hostile numbers and sizes, condition models that
// hold other models.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "nam/layers/activations.h"
#include "nam/loading/loader.h"
#include "nam/wavenet/fused_layer.h"
#include "tests/nam/support/block_runner.h"
#include "tests/nam/support/wavenet_model_builder.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/error_message.h"

namespace {

using namespace vantrel::test;
using nlohmann::json;

std::string wavenet_load_error(const json& file)
{
    return errorOf([&] { nam::load_model_from_json(file); });
}

std::string wavenet_load_error(const WaveNetSpec& net)
{
    return wavenet_load_error(model_file_json(net, random_weights(weight_count(net), 1)));
}

WaveNetSpec single_array(LayerArraySpec a)
{
    WaveNetSpec net;
    net.arrays.push_back(std::move(a));
    return net;
}

// The fused layer's look-back was dilation x (kernel size - 1), negative for kernel size 0,
// so its history writes landed before the buffer (with dilation 64 Reset died).
TEST(MalformedWaveNet, KernelSizeZeroIsRefused)
{
    for (int channels : {1, 4, 40}) {  // fused (padded and not) and the general path
        WaveNetSpec net = single_array(uniform_array(1, 1, channels, 1, {64}, 0));
        EXPECT_EQ(wavenet_load_error(net), "LayerArrayParams: kernel size of layer 0 must be >= 1 (got 0)") << channels;
    }
    const WaveNetSpec good = single_array(uniform_array(1, 1, 4, 1, {1, 2}, 3));
    json negative = model_file_json(good, random_weights(weight_count(good), 1));
    negative["config"]["layers"][0]["kernel_sizes"][1] = -2;
    EXPECT_EQ(wavenet_load_error(negative), "LayerArrayParams: kernel size of layer 1 must be >= 1 (got -2)");
}

TEST(MalformedWaveNet, DilationsBelowOneAreRefused)
{
    for (int dilation : {0, -1}) {
        WaveNetSpec net = single_array(uniform_array(1, 1, 4, 1, {1, dilation}, 3));
        EXPECT_EQ(wavenet_load_error(net),
                  "LayerArrayParams: dilation of layer 1 must be >= 1 (got " + std::to_string(dilation) + ")");
    }
    WaveNetSpec head = single_array(uniform_array(1, 1, 4, 1, {1}, 3));
    head.arrays[0].head_kernel_size = 2;
    head.arrays[0].head_dilation = 0;
    EXPECT_EQ(wavenet_load_error(head), "LayerArrayParams: head_dilation must be >= 1 (got 0)");
}

// The fused kernel clamps the look-back the way Conv1D does, whatever its caller checked.
TEST(MalformedWaveNet, FusedLayerWithKernelSizeZeroStaysInsideItsHistory)
{
    auto layer = nam::wavenet::FusedLayer::create(4, 1, 0, 64, nam::activations::get_activation(std::string("Tanh")));
    ASSERT_NE(layer, nullptr);
    const std::vector<float> conv(4, 0.5f), mixin(4, 0.0f), layer1x1(20, 0.0f);  // biases only
    layer->set_weights(conv.data(), mixin.data(), layer1x1.data());
    layer->SetMaxBufferSize(8);
    const Eigen::MatrixXf x = Eigen::MatrixXf::Zero(4, 8), condition = Eigen::MatrixXf::Zero(1, 8);
    for (int block = 0; block < 20; ++block)
        layer->process(x, condition, 8, nullptr);
    const auto activated = layer->GetActivated(8);
    for (int t = 0; t < 8; ++t)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(activated(c, t), std::tanh(0.5f), 1e-6f);
}

// The fused layer applied the activation to its padded block as one run, so with three
// channels padded to four the per-channel slopes moved on by one channel every frame.
TEST(MalformedWaveNet, PerChannelPReLUSlopesStayOnTheirChannelsInTheFusedLayer)
{
    for (int channels : {3, 5, 6, 7, 9, 15, 17, 23, 25, 31}) {
        std::vector<float> slopes;
        for (int c = 0; c < channels; ++c)
            slopes.push_back(0.1f * static_cast<float>(c + 1));
        auto layer = nam::wavenet::FusedLayer::create(channels, 1, 1, 1,
                                                      std::make_shared<nam::activations::ActivationPReLU>(slopes));
        ASSERT_NE(layer, nullptr);
        // Convolution weights 0 with bias -1, mixin 0, 1x1 mixer 0: every activated value is -slope.
        std::vector<float> conv(static_cast<std::size_t>(channels) * channels, 0.0f);
        conv.insert(conv.end(), channels, -1.0f);
        const std::vector<float> mixin(channels, 0.0f);
        const std::vector<float> layer1x1(static_cast<std::size_t>(channels) * (channels + 1), 0.0f);
        layer->set_weights(conv.data(), mixin.data(), layer1x1.data());
        layer->SetMaxBufferSize(16);
        const Eigen::MatrixXf x = Eigen::MatrixXf::Zero(channels, 16), condition = Eigen::MatrixXf::Zero(1, 16);
        for (int frames : {16, 5, 1}) {
            layer->process(x, condition, frames, nullptr);
            const auto activated = layer->GetActivated(frames);
            for (int t = 0; t < frames; ++t)
                for (int c = 0; c < channels; ++c)
                    ASSERT_FLOAT_EQ(activated(c, t), -slopes[c]) << channels << " channels, frame " << t;
        }
    }
}

// Slope lists must fit the channels they are applied to.
TEST(MalformedWaveNet, PReLUSlopeCountMustMatchTheChannels)
{
    LayerArraySpec a = uniform_array(1, 1, 3, 1, {1, 2}, 2);
    a.activations = {"Tanh", "PReLU:0.1,0.2"};
    EXPECT_EQ(wavenet_load_error(single_array(a)), "WaveNet layer 1: PReLU has 2 negative slopes for 3 channels");
    a.activations = {"Tanh", "PReLU:0.1,0.2,0.3"};
    EXPECT_EQ(wavenet_load_error(single_array(a)), "(no error)");
}

// Shapes that do not fit together read past the blocks they are handed.
TEST(MalformedWaveNet, ShapeAgreementsAreChecked)
{
    WaveNetSpec condition_rows = single_array(uniform_array(1, 32, 4, 1, {1}, 3));
    EXPECT_EQ(wavenet_load_error(condition_rows),
              "WaveNet: condition_size of layer array 0 (32) must equal in_channels (1) when there is no "
              "condition DSP");

    WaveNetSpec inputs = single_array(uniform_array(2, 1, 4, 1, {1}, 3));
    EXPECT_EQ(wavenet_load_error(inputs), "WaveNet: input_size of layer array 0 (2) must equal in_channels (1)");

    WaveNetSpec chained = single_array(uniform_array(1, 1, 4, 2, {1}, 3));
    chained.arrays.push_back(uniform_array(3, 1, 2, 1, {1}, 3));
    EXPECT_EQ(wavenet_load_error(chained),
              "WaveNet: input_size of layer array 1 (3) must equal channels of layer array 0 (4)");

    // The second array's head input is its bottleneck (3 rows) but the first array's head gives 2.
    WaveNetSpec heads = single_array(uniform_array(1, 1, 4, 2, {1}, 3));
    heads.arrays.push_back(uniform_array(4, 1, 2, 1, {1}, 3));
    heads.arrays[1].bottleneck = 3;
    EXPECT_EQ(wavenet_load_error(heads),
              "WaveNet: head input of layer array 1 (3 rows) must equal head_size of layer array 0 (2)");
    heads.arrays[1].head1x1_active = true;  // now the head 1x1's 2 outputs are the head input
    heads.arrays[1].head1x1_out_channels = 2;
    EXPECT_EQ(wavenet_load_error(heads), "(no error)");
}

// With assertions off, condition size 32 on one input read past a 288-byte block; refused now,
// and a matching shape plays.
TEST(MalformedWaveNet, AcceptedShapesProcessEveryBlockSize)
{
    WaveNetSpec net = single_array(uniform_array(2, 2, 5, 3, {1, 2}, 3, "PReLU:0.1,0.2,0.3,0.4,0.5"));
    net.in_channels = 2;
    net.arrays.push_back(uniform_array(5, 2, 3, 1, {1}, 2));
    auto model = nam::load_model_from_json(model_file_json(net, random_weights(weight_count(net), 3)));
    model->Reset(48000.0, 16);
    const FloatSignal input = random_signal(2, 16, 4);
    for (int frames = 1; frames <= 16; ++frames) {
        const FloatSignal output = process_in_blocks(*model, input, {frames});
        for (float value : output[0])
            ASSERT_TRUE(std::isfinite(value));
    }
}

// The prewarm count was summed in int, which overflows on hostile dilations.
TEST(MalformedWaveNet, ReceptiveFieldIsComputedWideAndLimited)
{
    WaveNetSpec net = single_array(uniform_array(1, 1, 2, 1, {INT_MAX / 2, INT_MAX / 2}, 3));
    EXPECT_EQ(wavenet_load_error(net), "LayerArrayParams: receptive field of layer array exceeds 1048576 samples");
    WaveNetSpec two_arrays = single_array(uniform_array(1, 1, 2, 2, {1 << 19}, 2));
    two_arrays.arrays.push_back(uniform_array(2, 1, 2, 1, {1 << 19}, 2));
    EXPECT_EQ(wavenet_load_error(two_arrays), "WaveNet: receptive field of 1048577 samples exceeds 1048576");
    WaveNetSpec largest = single_array(uniform_array(1, 1, 1, 1, {1 << 19}, 2));
    auto model = nam::load_model_from_json(model_file_json(largest, random_weights(weight_count(largest), 1)));
    EXPECT_EQ(model->PrewarmSamples(), (1 << 19) + 1);
}

// Numbers where integers belong were cast to int unchecked (undefined for 1e10).
TEST(MalformedWaveNet, IntegerSettingsMustBeWholeNumbersInRange)
{
    const WaveNetSpec net = single_array(uniform_array(1, 1, 4, 1, {1, 2}, 3));
    const json good = model_file_json(net, random_weights(weight_count(net), 1));
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"huge_channels", [](json& c) { c["layers"][0]["channels"] = 1e10; },
         "Layer array 0: channels must be a whole number from 1 to 1024, not 10000000000.0"},
        {"fractional_channels", [](json& c) { c["layers"][0]["channels"] = 2.5; },
         "Layer array 0: channels must be a whole number from 1 to 1024, not 2.5"},
        {"zero_channels", [](json& c) { c["layers"][0]["channels"] = 0; },
         "Layer array 0: channels must be a whole number from 1 to 1024, not 0"},
        {"wrapping_channels", [](json& c) { c["layers"][0]["channels"] = 4294967300ULL; },
         "Layer array 0: channels must be a whole number from 1 to 1024, not 4294967300"},
        {"huge_dilation", [](json& c) { c["layers"][0]["dilations"][1] = 1e300; },
         "Layer array 0: dilations must be a whole number from -2147483648 to 2147483647, not 1e+300"},
        {"huge_kernel", [](json& c) { c["layers"][0]["kernel_sizes"][0] = -1e19; },
         "Layer array 0: kernel_sizes must be a whole number from -2147483648 to 2147483647, not -1e+19"},
        {"huge_in_channels", [](json& c) { c["in_channels"] = 3e9; },
         "WaveNet config: in_channels must be a whole number from 1 to 1024, not 3000000000.0"},
        {"huge_groups", [](json& c) { c["layers"][0]["groups_input"] = 1e12; },
         "Layer array 0: groups_input must be a whole number from 1 to 1024, not 1000000000000.0"},
    };
    for (const auto& c : cases) {
        json file = good;
        c.edit(file["config"]);
        EXPECT_EQ(wavenet_load_error(file), c.message) << c.name;
    }
    json whole_float = good;
    whole_float["config"]["layers"][0]["channels"] = 4.0;  // a float with a whole value is fine
    EXPECT_EQ(wavenet_load_error(whole_float), "(no error)");
}

// The A2 recogniser reads the same keys before the generic parser does.
TEST(MalformedWaveNet, A2RecogniserDoesNotCastHostileNumbers)
{
    json config = a2_config_json(8);
    config["layers"][0]["channels"] = 1e300;
    config["layers"][0]["bottleneck"] = 1e300;
    config["layers"][0]["input_size"] = -1e300;
    const json file = {{"version", "0.5.0"},
                       {"architecture", "WaveNet"},
                       {"config", config},
                       {"weights", std::vector<float>(10, 0.0f)}};
    EXPECT_EQ(wavenet_load_error(file), "Layer array 0: channels must be a whole number from 1 to 1024, not 1e+300");
}

// A short weight list is refused before anything of the model's size is allocated: a kernel of
// 65536 taps used to allocate one matrix per tap before the weights were counted.
TEST(MalformedWaveNet, WeightCountIsCheckedBeforeAllocating)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    WaveNetSpec net = single_array(uniform_array(1, 1, 16, 1, {1}, 1 << 16));
    const json file = model_file_json(net, std::vector<float>(5, 0.0f));
    AllocationCounter counter;
    EXPECT_EQ(wavenet_load_error(file), "Weight mismatch: provided 5 weights, but the model expects more.");
    EXPECT_LT(counter.count(), 5000u);
}

}  // namespace
