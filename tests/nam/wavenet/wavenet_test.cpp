// The WaveNet engine against a naive double-precision reference on random-weight models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "nam/loading/loader.h"
#include "tests/nam/support/block_runner.h"
#include "tests/nam/support/reference_wavenet.h"
#include "tests/nam/support/wavenet_model_builder.h"

namespace {

using namespace vantrel::test;

// Pairs a test name with the network shape it checks. PrintTo makes gtest print only the name.
struct ReferenceCase {
    std::string name;
    WaveNetSpec net;
    friend void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }
};

LayerArraySpec small_array(int input_size, int condition_size, int channels, int head_size)
{
    // Three layers with dilations 1, 2 and 4 and kernel size 3. Every other setting takes
    // uniform_array's defaults.
    return uniform_array(input_size, condition_size, channels, head_size, {1, 2, 4}, 3);
}

WaveNetSpec one_array(LayerArraySpec a)
{
    WaveNetSpec net;
    net.arrays.push_back(std::move(a));
    return net;
}

// Every shape listed here is run by MatchesNaiveReference with random weights and compared frame
// by frame with the reference.
std::vector<ReferenceCase> reference_cases()
{
    std::vector<ReferenceCase> cases;
    {
        // Two arrays from the standard shape, each reset to four Tanh layers with dilations 1, 2,
        // 4 and 8, kernel 3 and no gating.
        WaveNetSpec legacy = standard_shape(4, 2);
        for (auto& a : legacy.arrays)
            a.dilations = {1, 2, 4, 8}, a.kernel_sizes.assign(4, 3);
        for (auto& a : legacy.arrays)
            a.activations.assign(4, "Tanh"), a.gating_modes.assign(4, "none");
        // A Sigmoid secondary is set here so the gated copy below inherits it.
        for (auto& a : legacy.arrays)
            a.secondary_activations.assign(4, "Sigmoid");
        cases.push_back({"legacy_keys_two_arrays", legacy});
        // A copy of the legacy case in which only the gating mode changes.
        WaveNetSpec legacy_gated = legacy;
        for (auto& a : legacy_gated.arrays)
            a.gating_modes.assign(4, "gated");
        cases.push_back({"legacy_keys_gated", legacy_gated});
        // Tanh-sigmoid gates run fused: 16 and 8 channels take whole vectors, 12 a padded one.
        cases.push_back({"gated_standard_16_8", gated_standard_shape(16, 8)});
        cases.push_back({"gated_standard_12_6", gated_standard_shape(12, 6)});
        // FiLM around a tanh runs fused too, also with padded rows and two condition rows.
        cases.push_back({"film_around_tanh_16_8", film_standard_shape(16, 8)});
        WaveNetSpec film_two_inputs;
        // Two input channels and 12 padded channels. A scale-only FiLM before the Tanh and one
        // with shift after it both read the two condition rows.
        film_two_inputs.in_channels = 2;
        LayerArraySpec a = uniform_array(2, 2, 12, 1, {1, 2, 4}, 3, "Tanh");
        a.films[kActivationPreFilm] = FilmSpec {true, false, 1};
        a.films[kActivationPostFilm] = FilmSpec {true, true, 1};
        film_two_inputs.arrays.push_back(a);
        cases.push_back({"film_around_tanh_12_channels_two_inputs", film_two_inputs});
        // With new keys instead of legacy ones, each layer can have its own kernel size (2, 3, 5,
        // 1), and the head gets kernel 3 and dilation 2.
        WaveNetSpec new_keys = legacy;
        for (auto& a : new_keys.arrays)
            a.legacy_keys = false;
        new_keys.arrays[0].kernel_sizes = {2, 3, 5, 1};
        new_keys.arrays[0].head_kernel_size = 3;
        new_keys.arrays[0].head_dilation = 2;
        cases.push_back({"new_keys_mixed_kernels_and_head_kernel", new_keys});
    }
    // Plain layers run as one fused kernel whose rows are padded to whole vectors.
    for (int channels : {3, 6, 12, 20, 28}) {
        WaveNetSpec net;
        net.in_channels = 2;
        // The second array takes the first array's channel count as its input. Head size uses
        // integer division, so 3 channels give a head of 1.
        net.arrays.push_back(uniform_array(2, 2, channels, channels / 2, {1, 2, 4}, 3, "Tanh"));
        net.arrays.push_back(uniform_array(channels, 2, channels / 2, 1, {1, 3}, 2, "SiLU"));
        cases.push_back({"plain_layers_" + std::to_string(channels) + "_channels_two_inputs", net});
    }
    // Every activation kind on odd channel counts, which the fused kernel pads to whole vectors
    // (3 -> 4, 5 -> 8, 9 -> 16): PReLU's per-channel slopes must stay on their channels.
    for (int channels : {3, 5, 9}) {
        std::string slopes = "PReLU:";
        for (int c = 0; c < channels; ++c)
            slopes += (c ? "," : "") + std::to_string(0.05 * (c + 1));
        const std::vector<std::string> every_activation = {
            "Tanh",     "Hardtanh", "Fasttanh", "ReLU",      "LeakyReLU:0.2",
            slopes,     "Sigmoid",  "SiLU",     "Hardswish", "LeakyHardtanh:-0.5,0.25,0.1,0.2",
            "Softsign", "PReLU:0.3"};
        // One layer per activation, 12 in all.
        const int layers = static_cast<int>(every_activation.size());
        std::vector<int> dilations;
        for (int l = 0; l < layers; ++l)
            dilations.push_back(1 + l % 3);
        LayerArraySpec a = uniform_array(1, 1, channels, 1, dilations, 2);
        a.activations = every_activation;
        cases.push_back({"every_activation_plain_" + std::to_string(channels) + "_channels", one_array(a)});
        // The same activations as the primary and secondary ones of gated and blended layers.
        for (int l = 0; l < layers; ++l)
            a.gating_modes[l] = l % 2 ? "blended" : "gated";
        a.secondary_activations = every_activation;
        // Rotating by 5 makes each layer's secondary differ from its primary. Layer 0 pairs Tanh
        // with the per-channel PReLU slopes.
        std::rotate(a.secondary_activations.begin(), a.secondary_activations.begin() + 5,
                    a.secondary_activations.end());
        cases.push_back({"every_activation_gated_" + std::to_string(channels) + "_channels", one_array(a)});
    }
    {
        // Per-channel slopes in the post-stack head (its input and inner widths are both 3).
        WaveNetSpec net = one_array(small_array(1, 1, 4, 3));
        // Three PReLU slopes, one for each of the three head channels.
        net.head = PostHeadSpec {3, 1, {2, 1}, "PReLU:0.1,0.2,0.3"};
        cases.push_back({"post_stack_head_prelu_per_channel", net});
    }
    {
        LayerArraySpec a = small_array(1, 1, 3, 2);
        // Each of the three layers gets its own gating mode and activation pair.
        a.gating_modes = {"gated", "blended", "none"};
        a.activations = {"Tanh", "ReLU", "SiLU"};
        a.secondary_activations = {"Softsign", "Sigmoid", "Sigmoid"};
        cases.push_back({"mixed_gating_with_secondary_activations", one_array(a)});
        a.gating_modes.assign(3, "blended");
        a.activations = {"Hardtanh", "LeakyReLU:0.2", "Tanh"};
        a.secondary_activations = {"Sigmoid", "Tanh", "SiLU"};
        cases.push_back({"blended_layers", one_array(a)});
    }
    {
        LayerArraySpec a = small_array(1, 1, 4, 1);
        // A bottleneck of 2 on 4 channels, with the layer 1x1 split into 2 groups.
        a.bottleneck = 2;
        a.layer1x1_groups = 2;
        a.gating_modes = {"gated", "none", "gated"};
        cases.push_back({"bottleneck_with_grouped_layer1x1", one_array(a)});
    }
    {
        LayerArraySpec a = small_array(1, 1, 4, 2);
        a.head1x1_active = true;
        // First the head 1x1 runs with no layer 1x1 at all. The next case restores the layer 1x1
        // and groups the head 1x1.
        a.head1x1_out_channels = 3;
        a.layer1x1_active = false;
        cases.push_back({"head1x1_without_layer1x1", one_array(a)});
        a.head1x1_out_channels = 4;
        a.head1x1_groups = 2;
        a.layer1x1_active = true;
        a.gating_modes = {"none", "gated", "blended"};
        cases.push_back({"grouped_head1x1_with_gating", one_array(a)});
    }
    {
        LayerArraySpec a = small_array(2, 2, 4, 2);
        // Two groups on both the input and mixin convolutions. The next case raises the input
        // groups to 4.
        a.groups_input = 2;
        a.groups_input_mixin = 2;
        WaveNetSpec net = one_array(a);
        net.in_channels = 2;
        cases.push_back({"grouped_convolutions_two_inputs", net});
        a.groups_input = 4;  // channels == groups: depthwise dilated convolution
        net = one_array(a);
        net.in_channels = 2;
        cases.push_back({"depthwise_convolution", net});
    }
    // Every FiLM position is tried with and without a shift, giving 2 × kFilmPositionCount cases
    // named after film_key.
    for (int position = 0; position < kFilmPositionCount; ++position)
        for (bool shift : {true, false}) {
            LayerArraySpec a = small_array(1, 1, 4, 2);
            a.gating_modes = {"none", "gated", "blended"};
            a.head1x1_active = true;
            a.head1x1_out_channels = 2;
            a.films[position] = {true, shift, 1};
            cases.push_back({std::string(film_key(position)) + (shift ? "_shift" : "_scale_only"), one_array(a)});
        }
    {
        LayerArraySpec a = small_array(1, 2, 4, 2);
        // Two condition rows feed both FiLMs. The condition comes from a separate network with
        // head scale 0.5 and weights from seed 99.
        a.films[kConvPostFilm] = {true, true, 2};
        a.films[kInputMixinPreFilm] = {true, false, 2};
        WaveNetSpec net = one_array(a);
        WaveNetSpec condition = one_array(small_array(1, 1, 3, 2));
        condition.head_scale = 0.5f;
        net.condition =
            ConditionSpec {std::make_shared<WaveNetSpec>(condition), random_weights(weight_count(condition), 99)};
        cases.push_back({"condition_dsp_with_grouped_films", net});
    }
    {
        WaveNetSpec net = one_array(small_array(1, 1, 4, 3));
        // A post-stack head with two outputs, so two output channels are compared.
        net.head = PostHeadSpec {5, 2, {3, 1, 2}, "ReLU"};
        cases.push_back({"post_stack_head_two_outputs", net});
    }
    return cases;
}

class WaveNetReferenceTest : public ::testing::TestWithParam<ReferenceCase> { };

TEST_P(WaveNetReferenceTest, MatchesNaiveReference)
{
    const WaveNetSpec& net = GetParam().net;
    // Weights come from seed 7, counted from the shape, so every case gets exactly as many weights
    // as its file needs.
    std::vector<float> weights = random_weights(weight_count(net), 7);
    weights.back() = 1.0f;  // the output scale, kept at 1 so no case is near silent
    auto model = nam::load_model_from_json(model_file_json(net, weights));
    // Without prewarm, the model's history starts at zero, as the reference's does.
    model->SetPrewarmOnReset(false);
    model->Reset(48000.0, 64);

    const FloatSignal input = random_signal(net.in_channels, 400, 3);
    // Irregular block sizes, from one frame up to the 64 given to Reset, vary where block
    // boundaries fall.
    const FloatSignal output = process_in_blocks(*model, input, {1, 7, 64, 13, 64, 2});

    // One double-precision channel per input channel, for the reference.
    Signal reference_input(input.size());
    for (std::size_t c = 0; c < input.size(); ++c)
        reference_input[c].assign(input[c].begin(), input[c].end());
    const Signal expected = ReferenceWaveNet(net, weights).run(reference_input);

    ASSERT_EQ(output.size(), expected.size());
    double largest = 0.0;
    for (std::size_t c = 0; c < expected.size(); ++c)
        for (std::size_t t = 0; t < expected[c].size(); ++t) {
            largest = std::max(largest, std::abs(expected[c][t]));
            // 2e-5 absolute plus 1e-4 relative. An expected 0.1 allows 3e-5.
            ASSERT_NEAR(output[c][t], expected[c][t], 2e-5 + 1e-4 * std::abs(expected[c][t]))
                << "channel " << c << " frame " << t;
        }
    // largest is the biggest absolute reference value over every channel and frame.
    EXPECT_GT(largest, 1e-3) << "a silent model proves nothing";
}

INSTANTIATE_TEST_SUITE_P(Models, WaveNetReferenceTest, ::testing::ValuesIn(reference_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
