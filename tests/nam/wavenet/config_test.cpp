// Parsing of WaveNet "config" objects: defaults, legacy keys, routing and every error text.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "nam/loading/loader.h"
#include "nam/slimmable_wavenet/slimmable_wavenet_config.h"
#include "nam/wavenet/config.h"
#include "nam/wavenet/wavenet.h"
#include "tests/nam/support/wavenet_model_builder.h"
#include "tests/support/error_message.h"

namespace {

using namespace vantrel::test;
using nam::wavenet::GatingMode;
using nam::wavenet::WaveNetConfig;
using nlohmann::json;

json small_config()
{
    WaveNetSpec net;
    net.arrays.push_back(uniform_array(1, 1, 4, 1, {1, 2, 4}, 3));
    return config_json(net);
}

// The assertions fix what legacy-keyed arrays parse into: kernel_sizes expands to one entry per
// layer, head_kernel_size and head_dilation default to 1, and gating_modes defaults to none for
// every layer.
TEST(WaveNetConfig, LegacyKeysFillTheRecords)
{
    // standard_shape(16, 8) is expected to give two arrays whose first has ten layers of kernel
    // size 3, head_size 8 and bottleneck 16, with only the second array's head_bias set.
    json config = config_json(standard_shape(16, 8));
    // The second argument is the expected sample rate, checked only against a condition_dsp's
    // rate; these configs have none.
    const WaveNetConfig parsed = WaveNetConfig::from_json(config, -1.0);
    ASSERT_EQ(parsed.layer_array_params.size(), 2u);
    const auto& first = parsed.layer_array_params[0];
    EXPECT_EQ(first.kernel_sizes, std::vector<int>(10, 3));
    EXPECT_EQ(first.head_size, 8);
    EXPECT_FALSE(first.head_bias);
    EXPECT_EQ(first.head_kernel_size, 1);
    EXPECT_EQ(first.head_dilation, 1);
    EXPECT_EQ(first.bottleneck, 16);
    EXPECT_TRUE(first.layer1x1.active);
    EXPECT_EQ(first.gating_modes, std::vector<GatingMode>(10, GatingMode::none));
    EXPECT_TRUE(parsed.layer_array_params[1].head_bias);
    EXPECT_FALSE(parsed.with_head);
    // head_scale is read into the record here, but ScaleComesFromTheLastWeight shows the built
    // model does not use it.
    EXPECT_FLOAT_EQ(parsed.head_scale, 0.02f);
}

// Three spellings of gating: legacy "gated": true, one gating_mode string for all layers, and
// per-layer arrays.
TEST(WaveNetConfig, GatingForms)
{
    using nam::activations::ActivationType;
    // small_config has three dilations, so every per-layer vector checked below has three entries.
    json config = small_config();
    auto& layer = config["layers"][0];
    // Both keys are erased so only the legacy "gated" flag is left to decide the mode.
    layer.erase("gating_mode");
    layer.erase("secondary_activation");
    layer["gated"] = true;
    auto parsed = WaveNetConfig::from_json(config, -1.0);
    EXPECT_EQ(parsed.layer_array_params[0].gating_modes, std::vector<GatingMode>(3, GatingMode::gated));
    // With no secondary_activation given, each gated layer falls back to Sigmoid.
    EXPECT_EQ(parsed.layer_array_params[0].secondary_activation_configs[2].type, ActivationType::Sigmoid);

    layer["gating_mode"] = "blended";
    layer["secondary_activation"] = "SiLU";
    parsed = WaveNetConfig::from_json(config, -1.0);
    EXPECT_EQ(parsed.layer_array_params[0].gating_modes, std::vector<GatingMode>(3, GatingMode::blended));
    EXPECT_EQ(parsed.layer_array_params[0].secondary_activation_configs[1].type, ActivationType::SiLU);

    // Per-layer arrays must match the three dilations; the null secondary entry sits on the layer
    // whose mode is none.
    layer["gating_mode"] = {"gated", "none", "blended"};
    layer["secondary_activation"] = {"Softsign", nullptr, "Hardtanh"};
    parsed = WaveNetConfig::from_json(config, -1.0);
    const auto& p = parsed.layer_array_params[0];
    EXPECT_EQ(p.gating_modes, (std::vector<GatingMode> {GatingMode::gated, GatingMode::none, GatingMode::blended}));
    EXPECT_EQ(p.secondary_activation_configs[0].type, ActivationType::Softsign);
    EXPECT_EQ(p.secondary_activation_configs[2].type, ActivationType::Hardtanh);
}

// A FiLM key's presence turns it on: an empty object gives active, shift true and groups 1, a
// partial object overrides only the fields it names, and an object with active false or a missing
// key leaves it off.
TEST(WaveNetConfig, FilmForms)
{
    json config = small_config();
    auto& layer = config["layers"][0];
    layer["conv_pre_film"] = json::object();
    layer["conv_post_film"] = {{"shift", false}, {"groups", 2}};
    layer["activation_pre_film"] = {{"active", false}};
    layer.erase("input_mixin_pre_film");
    const auto p = WaveNetConfig::from_json(config, -1.0).layer_array_params[0];
    EXPECT_TRUE(p.conv_pre_film.active);
    EXPECT_TRUE(p.conv_pre_film.shift);
    EXPECT_EQ(p.conv_pre_film.groups, 1);
    EXPECT_TRUE(p.conv_post_film.active);
    EXPECT_FALSE(p.conv_post_film.shift);
    EXPECT_EQ(p.conv_post_film.groups, 2);
    EXPECT_FALSE(p.activation_pre_film.active);
    EXPECT_FALSE(p.input_mixin_pre_film.active);
    EXPECT_FALSE(p.input_mixin_post_film.active);  // written as false
}

// One malformed-config case: edit mutates a fresh small_config, message is the exact expected
// error text, and name labels a failing case.
struct ErrorCase {
    std::string name;
    std::function<void(json&)> edit;
    std::string message;
};

TEST(WaveNetConfig, ErrorTexts)
{
    // Most texts report the zero-based layer array index and both sizes, so each case changes
    // exactly one thing from small_config.
    const std::vector<ErrorCase> cases = {
        {"kernel_sizes_length",
         [](json& c) {
             // Two kernel sizes against three dilations gives "(2) must match ... (3)".
             c["layers"][0]["kernel_sizes"] = {3, 3};
         },
         "Layer array 0: kernel_sizes array size (2) must match dilations size (3)"},
        {"both_kernel_keys", [](json& c) { c["layers"][0]["kernel_size"] = 3; },
         "Layer array 0: only one of kernel_size (int) or kernel_sizes (array) may be provided"},
        {"kernel_sizes_not_array", [](json& c) { c["layers"][0]["kernel_sizes"] = 3; },
         "Layer array 0: kernel_sizes must be an array"},
        {"no_kernel_keys", [](json& c) { c["layers"][0].erase("kernel_sizes"); },
         "Layer array 0: either kernel_size (int) or kernel_sizes (array) must be provided"},
        {"activation_length", [](json& c) { c["layers"][0]["activation"] = {"Tanh"}; },
         "Layer array 0: activation array size (1) must match dilations size (3)"},
        {"unknown_gating", [](json& c) { c["layers"][0]["gating_mode"] = "sometimes"; },
         "Invalid gating_mode: sometimes"},
        {"secondary_too_short",
         [](json& c) {
             // Only the gated and blended layers need a secondary activation, yet the array must
             // still cover all three layers.
             c["layers"][0]["gating_mode"] = {"gated", "none", "blended"};
             c["layers"][0]["secondary_activation"] = {"Sigmoid"};
         },
         "Layer array 0: secondary_activation array size must be at least 3"},
        {"gating_length",
         [](json& c) {
             c["layers"][0]["gating_mode"] = {"none", "none"};
         },
         "Layer array 0: gating_mode array size (2) must match dilations size (3)"},
        {"secondary_length",
         [](json& c) {
             // A secondary_activation array longer than the dilations is refused too, not just one
             // that is too short.
             c["layers"][0]["gating_mode"] = {"gated", "none", "none"};
             c["layers"][0]["secondary_activation"] = {"Sigmoid", "Sigmoid", "Sigmoid", "Sigmoid"};
         },
         "Layer array 0: secondary_activation array size (4) must match dilations size (3)"},
        {"head_not_object", [](json& c) { c["layers"][0]["head"] = 3; }, "Layer array 0: 'head' must be a JSON object"},
        {"head_kernel_zero", [](json& c) { c["layers"][0]["head"]["kernel_size"] = 0; },
         "Layer array 0: head.kernel_size must be >= 1"},
        {"no_head_at_all", [](json& c) { c["layers"][0].erase("head"); },
         "Layer array 0: expected 'head' object with out_channels, kernel_size, and bias, or legacy 'head_size' "
         "and 'head_bias'"},
        {"post_film_without_layer1x1",
         [](json& c) {
             // layer1x1_post_film may only be active while the layer1x1 it follows is active.
             c["layers"][0]["layer1x1"]["active"] = false;
             c["layers"][0]["layer1x1_post_film"] = json::object();
         },
         "Layer array 0: layer1x1_post_film cannot be active when layer1x1.active is false"},
        {"no_arrays", [](json& c) { c["layers"] = json::array(); }, "WaveNet config requires at least one layer array"},
        {"post_head_in_channels",
         [](json& c) {
             // The last array's head_size is 1, so a post head taking 2 input channels is refused.
             c["head"] = {{"in_channels", 2},
                          {"channels", 4},
                          {"out_channels", 1},
                          {"kernel_sizes", {1}},
                          {"activation", "ReLU"}};
         },
         "WaveNet config: head.in_channels (2) must equal last layer's head_size (1)"},
        {"post_head_empty_kernels",
         [](json& c) {
             c["head"] = {
                 {"channels", 4}, {"out_channels", 1}, {"kernel_sizes", json::array()}, {"activation", "ReLU"}};
         },
         "WaveNet config: head.kernel_sizes must be non-empty"},
        {"second_array_index",
         [](json& c) {
             // The copied array stays valid; only its kernel_sizes is shortened, so the message
             // must name array 1, not 0.
             c["layers"].push_back(c["layers"][0]);
             c["layers"][1]["kernel_sizes"] = {3};
         },
         "Layer array 1: kernel_sizes array size (1) must match dilations size (3)"},
    };
    // Each case starts from a new config so edits from earlier cases do not carry over.
    for (const auto& test : cases) {
        json config = small_config();
        test.edit(config);
        // The message is compared in full, so a change in wording or punctuation fails the test.
        EXPECT_EQ(errorOf([&] { WaveNetConfig::from_json(config, -1.0); }), test.message) << test.name;
    }
}

TEST(WaveNetConfig, ConditionSampleRateMustMatch)
{
    WaveNetSpec condition;
    condition.arrays.push_back(uniform_array(1, 1, 2, 1, {1}, 1));
    json config = small_config();
    // The condition model is embedded as a full model file declaring 44100 Hz.
    config["condition_dsp"] = model_file_json(condition, random_weights(weight_count(condition), 1), 44100.0);
    EXPECT_EQ(errorOf([&] { WaveNetConfig::from_json(config, 48000.0); }),
              "Condition DSP expected sample rate (44100) doesn't match WaveNet expected sample rate (48000)!\n");
    EXPECT_NO_THROW(WaveNetConfig::from_json(config, 44100.0));
}

TEST(WaveNetConfig, SlimmableRouting)
{
    json config = small_config();
    config["layers"][0]["slimmable"] = {{"method", ""}};
    // create_model_config routes on the "slimmable" key; an empty method falls through to the
    // ordinary WaveNet config.
    EXPECT_NO_THROW(nam::create_model_config("WaveNet", config, -1.0)) << "an empty method is ignored";
    config["layers"][0]["slimmable"] = {{"method", "prune_heads"}};
    EXPECT_EQ(errorOf([&] { nam::create_model_config("WaveNet", config, -1.0); }),
              "SlimmableWavenet: unsupported slimmable method 'prune_heads'");
    config["layers"][0]["slimmable"] = {{"method", "slice_channels_uniform"}};
    // Only a supported method yields the slimmable config type, checked by downcasting the
    // returned pointer.
    EXPECT_NE(dynamic_cast<nam::slimmable_wavenet::SlimmableWavenetConfig*>(
                  nam::create_model_config("WaveNet", config, -1.0).get()),
              nullptr);
}

// Building checks that only the model itself can make.
TEST(WaveNetModel, ConstructionErrors)
{
    // weight_delta shifts the weight list off the exact count so both mismatch messages can be
    // produced.
    const auto build = [](const WaveNetSpec& net, int weight_delta = 0) {
        std::vector<float> weights = random_weights(weight_count(net) + weight_delta, 1);
        return errorOf([&] { nam::load_model_from_json(model_file_json(net, weights)); });
    };
    WaveNetSpec net;
    net.arrays.push_back(uniform_array(1, 1, 4, 2, {1, 2}, 3));
    const std::size_t count = weight_count(net);
    // With one weight too many, the count the model used is reported alongside the count provided.
    EXPECT_EQ(build(net, 1), "Weight mismatch: assigned " + std::to_string(count) + " weights, but " +
                                 std::to_string(count + 1) + " were provided.");
    // With one too few, only the count provided is known when loading stops.
    EXPECT_EQ(build(net, -1),
              "Weight mismatch: provided " + std::to_string(count - 1) + " weights, but the model expects more.");

    WaveNetSpec mismatched = net;
    // The appended array has 8 channels, but the array before it has head_size 2.
    mismatched.arrays.push_back(uniform_array(4, 1, 8, 1, {1}, 3));
    EXPECT_EQ(build(mismatched), "channels of layer 1 (8) doesn't match head_size of preceding layer (2)!\n");

    WaveNetSpec no_layer1x1 = net;
    no_layer1x1.arrays[0].layer1x1_active = false;
    // Without layer1x1 the layer output feeds the next layer directly, so bottleneck 2 must equal
    // channels 4.
    no_layer1x1.arrays[0].bottleneck = 2;
    EXPECT_EQ(build(no_layer1x1), "When layer1x1.active is false, bottleneck (2) must equal channels (4)");

    WaveNetSpec conditioned = net;
    // The condition model has head_size 1, so it outputs one channel while the array expects 2.
    conditioned.arrays[0].condition_size = 2;
    WaveNetSpec condition;
    condition.arrays.push_back(uniform_array(1, 1, 2, 1, {1}, 1));
    conditioned.condition =
        ConditionSpec {std::make_shared<WaveNetSpec>(condition), random_weights(weight_count(condition), 3)};
    EXPECT_EQ(build(conditioned),
              "condition_size of layer 0 (2) doesn't match output channels of condition DSP (1)!\n");

    WaveNetSpec head_film = net;
    // The post-head FiLM is turned on while the head 1x1 itself stays off.
    head_film.arrays[0].films[kHead1x1PostFilm].active = true;
    EXPECT_EQ(build(head_film), "Do not use post-head 1x1 FiLM if there is no head 1x1");
}

TEST(WaveNetModel, PrewarmSamplesCountEveryLookback)
{
    WaveNetSpec net;
    // Kernel size 3 over dilations 1 to 512: 2 × (1+2+…+512) = 2 × 1023 = 2046 look-back samples
    // plus 1 gives 2047.
    net.arrays.push_back(uniform_array(1, 1, 2, 1, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512}, 3));
    auto weights = random_weights(weight_count(net), 1);
    EXPECT_EQ(nam::load_model_from_json(model_file_json(net, weights))->PrewarmSamples(), 2047);

    net.head = PostHeadSpec {3, 1, {3, 1}, "Tanh"};
    // The non-legacy head object is needed to carry head_kernel_size and head_dilation, which the
    // legacy head_size/head_bias keys cannot.
    net.arrays[0].legacy_keys = false;
    net.arrays[0].head_kernel_size = 4;
    net.arrays[0].head_dilation = 3;
    weights = random_weights(weight_count(net), 1);
    // The array head adds 3 × (4 − 1) = 9 and the post head's kernels {3, 1} add 2 + 0 = 2.
    EXPECT_EQ(nam::load_model_from_json(model_file_json(net, weights))->PrewarmSamples(), 2047 + 9 + 2);
}

TEST(WaveNetModel, ScaleComesFromTheLastWeight)
{
    WaveNetSpec net;
    net.arrays.push_back(uniform_array(1, 1, 3, 1, {1, 2}, 3));
    std::vector<float> weights = random_weights(weight_count(net), 5);
    // process takes one pointer per channel, so in is passed by address as a one-channel array.
    const float input[4] = {0.5f, -0.25f, 0.1f, 0.3f};
    const float* in = input;
    const auto run = [&](float config_scale, float last_weight) {
        net.head_scale = config_scale;
        weights.back() = last_weight;
        auto model = nam::load_model_from_json(model_file_json(net, weights));
        // Prewarm is turned off so each run starts from the same reset state and outputs can be
        // compared exactly.
        model->SetPrewarmOnReset(false);
        model->Reset(48000.0, 4);
        std::vector<float> out(4);
        float* o = out.data();
        model->process(&in, &o, 4);
        return out;
    };
    const auto base = run(1.0f, 1.0f);
    // Exact equality holds because only the ignored config value changed between runs.
    EXPECT_EQ(run(7.0f, 1.0f), base) << "the config's head_scale has no effect";
    const auto doubled = run(1.0f, 2.0f);
    // The last weight acts as the output scale, so doubling it doubles every sample.
    for (int t = 0; t < 4; ++t)
        EXPECT_FLOAT_EQ(doubled[t], 2.0f * base[t]);
}

}  // namespace
