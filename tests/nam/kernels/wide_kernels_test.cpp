// Every model kind gives the same output with the AVX-512 kernels as with the baseline (AVX2) ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "nam/kernels/wide_kernels.h"
#include "nam/loading/loader.h"
#include "nam/lstm/lstm.h"
#include "tests/nam/support/block_runner.h"
#include "tests/nam/support/wavenet_model_builder.h"

namespace {

using namespace vantrel::test;
using nlohmann::json;

struct ModelCase {
    std::string name;
    json file;
};

// gtest calls this to print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const ModelCase& model_case, std::ostream* os)
{
    *os << model_case.name;
}

json file_of(const std::string& architecture, const json& config, const std::vector<float>& weights)
{
    // The same version string and key layout as a model file, so load_model_from_json reads it
    // like one.
    return {{"version", "0.5.0"}, {"architecture", architecture}, {"config", config}, {"weights", weights}};
}

json wavenet_file(const WaveNetSpec& net, float scale = 0.2f)
{
    return model_file_json(net, random_weights(weight_count(net), 7, scale));
}

json a2_file(int channels)
{
    json file = wavenet_file(a2_shape(channels), 0.15f);
    // Keeps the weights sized for a2_shape but replaces the config with the A2 form of that shape.
    file["config"] = a2_config_json(channels);
    return file;
}

json lstm_file(int layers, int hidden)
{
    // One input and one output channel. The count comes from the LSTM's own function, so the list
    // always fits.
    const long count = nam::lstm::lstm_weight_count(layers, 1, hidden, 1);
    return file_of("LSTM", {{"num_layers", layers}, {"input_size", 1}, {"hidden_size", hidden}},
                   random_weights(static_cast<std::size_t>(count), 3, 0.3f));
}

json convnet_file(int channels, const std::vector<int>& dilations)
{
    // Per block: two taps of weights and a bias; then a 1x1 head with bias.
    long count = 0;
    for (std::size_t i = 0; i < dilations.size(); ++i)
        count += 2L * (i == 0 ? 1 : channels) * channels + channels;
    count += channels + 1;
    return file_of("ConvNet",
                   {{"channels", channels}, {"dilations", dilations}, {"batchnorm", false}, {"activation", "Tanh"}},
                   random_weights(static_cast<std::size_t>(count), 4, 0.3f));
}

json linear_file(int receptive_field, const std::string& implementation)
{
    // One weight per receptive-field tap plus one bias, since bias is on.
    return file_of("Linear", {{"receptive_field", receptive_field}, {"bias", true}, {"implementation", implementation}},
                   random_weights(static_cast<std::size_t>(receptive_field) + 1, 5, 0.05f));
}

std::vector<ModelCase> model_cases()
{
    WaveNetSpec leaky = standard_shape(16, 8);
    // Every activation in every array becomes LeakyReLU with slope 0.05.
    for (auto& array : leaky.arrays)
        array.activations.assign(array.activations.size(), "LeakyReLU:0.05");
    // Per-channel slopes on a row count the kernels pad (12 -> 16): each slope must stay on its channel.
    WaveNetSpec prelu;
    prelu.arrays.push_back(
        uniform_array(1, 1, 12, 1, {1, 2, 4, 8}, 3, "PReLU:0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,0.05,0.15,0.25"));
    WaveNetSpec gated;
    gated.arrays.push_back(uniform_array(1, 1, 8, 1, {1, 2, 4, 8}, 3, "Tanh", "gated"));
    // The layers below take the separate convolution blocks; odd row counts leave the wide
    // kernels' registers partly filled.
    WaveNetSpec blended;
    blended.arrays.push_back(uniform_array(1, 1, 11, 2, {1, 3, 9}, 2, "Tanh", "blended"));
    blended.arrays.back().bottleneck = 9;
    blended.arrays.back().head1x1_active = true;
    blended.arrays.back().head1x1_out_channels = 13;
    blended.arrays.back().head_kernel_size = 3;
    blended.head = PostHeadSpec {11, 1, {3, 1}, "Tanh"};
    WaveNetSpec grouped;
    grouped.arrays.push_back(uniform_array(1, 1, 16, 1, {1, 2, 4}, 3, "Tanh", "gated"));
    // Both the input convolution and the layer 1x1 use two groups, with FiLM added after the
    // convolution and after the activation.
    grouped.arrays.back().groups_input = 2;
    grouped.arrays.back().layer1x1_groups = 2;
    grouped.arrays.back().films[kConvPostFilm] = FilmSpec {true, true, 1};
    grouped.arrays.back().films[kActivationPostFilm] = FilmSpec {true, false, 1};
    WaveNetSpec depthwise;
    depthwise.arrays.push_back(uniform_array(1, 1, 12, 1, {1, 2, 4, 8}, 3));
    // The input grouping is set to 12, the same number as the channel argument passed to
    // uniform_array.
    depthwise.arrays.back().groups_input = 12;
    // More rows than the fused kernels take: panels of 32 rows, then a masked rest.
    WaveNetSpec wide_rows;
    wide_rows.arrays.push_back(uniform_array(1, 1, 40, 1, {1, 2, 4}, 3));
    wide_rows.arrays.back().bottleneck = 37;
    // The two Partitioned-FFT linear cases take 3000 and 40000 taps. Both are well past the 64-tap
    // Direct one.
    return {
        {"wavenet_16_8", wavenet_file(standard_shape(16, 8))},
        {"wavenet_32_12", wavenet_file(standard_shape(32, 12))},
        {"wavenet_24_3", wavenet_file(standard_shape(24, 3))},
        {"wavenet_4_2", wavenet_file(standard_shape(4, 2))},
        {"wavenet_leaky_relu", wavenet_file(leaky)},
        {"wavenet_prelu_per_channel", wavenet_file(prelu)},
        {"wavenet_gated", wavenet_file(gated)},
        {"wavenet_gated_16_8", wavenet_file(gated_standard_shape(16, 8))},
        {"wavenet_film_16_8", wavenet_file(film_standard_shape(16, 8))},
        {"wavenet_blended_odd_rows_post_head", wavenet_file(blended)},
        {"wavenet_grouped_film", wavenet_file(grouped)},
        {"wavenet_depthwise", wavenet_file(depthwise)},
        {"wavenet_40_channels", wavenet_file(wide_rows)},
        {"a2_fast_8", a2_file(8)},
        {"a2_fast_3", a2_file(3)},
        {"lstm_8", lstm_file(1, 8)},
        {"lstm_20", lstm_file(1, 20)},
        {"lstm_24", lstm_file(1, 24)},
        {"lstm_32_two_layers", lstm_file(2, 32)},
        {"lstm_40", lstm_file(1, 40)},
        {"convnet", convnet_file(8, {1, 2, 4, 8})},
        {"convnet_odd_channels", convnet_file(11, {1, 2, 4, 8, 16})},
        {"linear_direct", linear_file(64, "Direct")},
        {"linear_partitioned", linear_file(3000, "Partitioned-FFT")},
        {"linear_partitioned_long", linear_file(40000, "Partitioned-FFT")},
    };
}

FloatSignal render(const json& file, bool wide)
{
    // Only the load runs with the chosen setting. Allowing again right after means the baseline
    // render depends on the choice made while loading. It also means later tests start with wide
    // kernels allowed.
    nam::wide_kernels::allow(wide);
    auto model = nam::load_model_from_json(file);
    nam::wide_kernels::allow(true);
    model->Reset(48000.0, 256);
    // Same seed for both renders, so both kernel sets see identical input.
    const FloatSignal input = random_signal(model->NumInputChannels(), 6000, 11);
    // Odd sizes reach the kernels' leftover frames as well as their whole blocks.
    return process_in_blocks(*model, input, {256, 7, 128, 1, 33, 64});
}

class WideKernelsTest : public testing::TestWithParam<ModelCase> { };

TEST_P(WideKernelsTest, MatchTheBaselineKernels)
{
    // Without AVX-512 both renders would use the same kernels and the comparison would prove
    // nothing.
    if (!nam::wide_kernels::cpu_supports())
        GTEST_SKIP() << "no AVX-512 on this processor: the wide kernels were not run";
    const FloatSignal baseline = render(GetParam().file, false);
    const FloatSignal wide = render(GetParam().file, true);
    ASSERT_EQ(wide.size(), baseline.size());
    for (std::size_t c = 0; c < baseline.size(); ++c) {
        float peak = 0.0f;
        for (float v : baseline[c])
            peak = std::max(peak, std::abs(v));
        ASSERT_GT(peak, 1e-3f) << "a silent output would compare equal whatever the kernels did";
        for (std::size_t t = 0; t < baseline[c].size(); ++t)
            ASSERT_NEAR(wide[c][t], baseline[c][t], 2e-6f * peak) << "channel " << c << ", frame " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(ModelKinds, WideKernelsTest, testing::ValuesIn(model_cases()),
                         [](const testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

TEST(WideKernels, AreUsedOnlyWhenTheProcessorHasThemAndTheyAreAllowed)
{
    // Disallowing must switch the wide kernels off even on a processor that has them.
    nam::wide_kernels::allow(false);
    EXPECT_FALSE(nam::wide_kernels::in_use());
    // The setting is left allowed so that tests running after this one see the default.
    nam::wide_kernels::allow(true);
    EXPECT_EQ(nam::wide_kernels::in_use(), nam::wide_kernels::cpu_supports());
}

}  // namespace
