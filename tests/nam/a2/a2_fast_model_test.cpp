// The A2 fast model: shape recognition, weight checks, and agreement with the generic WaveNet.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nam/loading/loader.h"
#include "nam/a2/a2_fast_config.h"
#include "nam/a2/a2_fast_model.h"
#include "nam/wavenet/config.h"
#include "nam/wavenet/wavenet.h"
#include "tests/nam/support/block_runner.h"
#include "tests/nam/support/wavenet_model_builder.h"
#include "tests/support/error_message.h"

namespace {

using namespace vantrel::test;
using nam::wavenet::A2FastModel;
using nlohmann::json;

std::vector<float> a2_weights(int channels, unsigned seed)
{
    return random_weights(weight_count(a2_shape(channels)), seed, 0.15f);
}

// Goes through create_model_config, the route that can pick A2FastModel. build_generic always
// builds through WaveNetConfig.
std::unique_ptr<nam::DSP> build_routed(const json& config, std::vector<float> weights)
{
    return nam::create_model_config("WaveNet", config, 48000.0)->create(std::move(weights), 48000.0);
}

std::unique_ptr<nam::DSP> build_generic(const json& config, std::vector<float> weights)
{
    return nam::wavenet::WaveNetConfig::from_json(config, 48000.0).create(std::move(weights), 48000.0);
}

// These counts are the sizes a2_weights produces, so changes to a2_shape show up here first.
TEST(A2FastModel, WeightCountsOfBothWidths)
{
    EXPECT_EQ(weight_count(a2_shape(8)), 12146u);
    EXPECT_EQ(weight_count(a2_shape(3)), 1871u);
}

// A non-zero fast_channels means is_a2_shape must accept the edited config.
struct ShapeCase {
    std::string name;
    std::function<void(json&)> edit;
    int fast_channels;  // 0: generic WaveNet expected
};

TEST(A2FastModel, ShapeRecognition)
{
    // Where the line falls: a slope within 5e-8 of 0.01 still counts as A2, while 0.02 does not.
    // Gating modes written as 23 "none" strings count. A FiLM object with "active": false is
    // accepted, but an empty FiLM object is not.
    const std::vector<ShapeCase> cases = {
        {"eight_channels", [](json&) {}, 8},
        {"three_channels", [](json& c) { c["layers"][0]["channels"] = 3, c["layers"][0]["bottleneck"] = 3; }, 3},
        {"bottleneck_16", [](json& c) { c["layers"][0]["bottleneck"] = 16; }, 0},
        {"bottleneck_absent", [](json& c) { c["layers"][0].erase("bottleneck"); }, 0},
        {"one_dilation_changed", [](json& c) { c["layers"][0]["dilations"][5] = 100; }, 0},
        {"slope_0_02", [](json& c) { c["layers"][0]["activation"][4]["negative_slope"] = 0.02; }, 0},
        {"slope_within_1e-7", [](json& c) { c["layers"][0]["activation"][4]["negative_slope"] = 0.01 + 5e-8; }, 8},
        {"gating_mode_strings",
         [](json& c) { c["layers"][0]["gating_mode"] = json(std::vector<std::string>(23, "none")); }, 8},
        {"film_explicitly_inactive",
         [](json& c) {
             c["layers"][0]["conv_pre_film"] = {{"active", false}};
         },
         8},
        {"film_object_without_active", [](json& c) { c["layers"][0]["conv_pre_film"] = json::object(); }, 0},
        {"post_stack_head",
         [](json& c) {
             c["head"] = {{"channels", 2}};
         },
         0},
        {"slimmable_null", [](json& c) { c["layers"][0]["slimmable"] = nullptr; }, 8},
    };
    for (const auto& test : cases) {
        // Each case starts from a fresh 8-channel config, so edits never pile up.
        json config = a2_config_json(8);
        test.edit(config);
        EXPECT_EQ(nam::wavenet::is_a2_shape(config), test.fast_channels != 0) << test.name;
    }
    // The routed model is the fast one, with a compile-time width.
    EXPECT_NE(dynamic_cast<A2FastModel<8>*>(build_routed(a2_config_json(8), a2_weights(8, 1)).get()), nullptr);
    EXPECT_NE(dynamic_cast<A2FastModel<3>*>(build_routed(a2_config_json(3), a2_weights(3, 1)).get()), nullptr);
    // A FiLM that the generic parser switches on must not be dropped by the fast route.
    json film = a2_config_json(8);
    // An empty FiLM object fails is_a2_shape, so the generic WaveNet parses it. The A2-sized
    // weights then miss its count, and the error must name a weight mismatch.
    film["layers"][0]["conv_pre_film"] = json::object();
    const std::string generic_error = errorOf([&] { build_routed(film, a2_weights(8, 1)); });
    EXPECT_NE(generic_error.find("Weight mismatch"), std::string::npos) << generic_error;
}

TEST(A2FastModel, ErrorTexts)
{
    std::vector<float> weights = a2_weights(8, 2);
    // One value short ends the stream early. Three values too many give the trailing count 3.
    weights.pop_back();
    EXPECT_EQ(errorOf([&] { build_routed(a2_config_json(8), weights); }), "A2FastModel: weight stream exhausted");
    weights = a2_weights(8, 2);
    weights.insert(weights.end(), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(errorOf([&] { build_routed(a2_config_json(8), weights); }),
              "A2FastModel: weight stream has 3 trailing bytes");
    EXPECT_EQ(errorOf([&] {
                  nam::wavenet::create_a2_fast_config(json {{"layers", json::array()}});
              }),
              "create_a2_fast_config: config does not match A2 shape");
    // Built directly, so no shape check runs; create() rejects width 5 by itself.
    nam::wavenet::A2FastConfig five;
    five.channels = 5;
    EXPECT_EQ(errorOf([&] { five.create({}, 48000.0); }), "A2FastConfig: unsupported channel count 5");
    json wrong_type = a2_config_json(8);
    wrong_type["layers"][0]["channels"] = "eight";
    // A string where a number belongs throws json::type_error instead of returning false.
    EXPECT_THROW(nam::wavenet::is_a2_shape(wrong_type), json::type_error);
}

TEST(A2FastModel, PrewarmSamples)
{
    for (int channels : {3, 8}) {
        // The routed and generic models report the same prewarm length at both widths.
        EXPECT_EQ(build_routed(a2_config_json(channels), a2_weights(channels, 3))->PrewarmSamples(), 6347);
        EXPECT_EQ(build_generic(a2_config_json(channels), a2_weights(channels, 3))->PrewarmSamples(), 6347);
    }
}

class A2AgreementTest : public ::testing::TestWithParam<std::tuple<int, int>> { };

TEST_P(A2AgreementTest, MatchesGenericWaveNet)
{
    const auto [channels, block] = GetParam();
    const std::vector<float> weights = a2_weights(channels, 11);
    auto fast = build_routed(a2_config_json(channels), weights);
    auto generic = build_generic(a2_config_json(channels), weights);
    ASSERT_EQ(dynamic_cast<nam::wavenet::WaveNet*>(generic.get()) != nullptr, true);
    fast->Reset(48000.0, block);
    generic->Reset(48000.0, block);

    // Block size 1 runs fewer frames than the larger blocks.
    const std::size_t frames = block == 1 ? 2500 : 9000;
    const FloatSignal input = random_signal(1, frames, 5);
    const FloatSignal a = process_in_blocks(*fast, input, {block});
    const FloatSignal b = process_in_blocks(*generic, input, {block});
    double largest = 0.0;
    for (std::size_t t = 0; t < frames; ++t) {
        largest = std::max(largest, static_cast<double>(std::abs(b[0][t])));
        // The tolerance is 1e-5 plus 1e-4 of the generic value. At |b| = 0.5 that allows 6e-5.
        ASSERT_NEAR(a[0][t], b[0][t], 1e-5 + 1e-4 * std::abs(b[0][t])) << "frame " << t;
    }
    // Without this, two silent outputs would pass the comparison trivially.
    EXPECT_GT(largest, 1e-3);
}

// Two widths times six block sizes makes 12 instances.
INSTANTIATE_TEST_SUITE_P(WidthsAndBlocks, A2AgreementTest,
                         ::testing::Combine(::testing::Values(3, 8), ::testing::Values(1, 2, 3, 4, 64, 4096)));

}  // namespace
