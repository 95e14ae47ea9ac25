// WaveNet at run time: real user files, prewarm state, and no allocation while processing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "nam/loading/loader.h"
#include "nam/wavenet/config.h"
#include "nam/wavenet/wavenet.h"
#include "tests/nam/support/block_runner.h"
#include "tests/nam/support/reference_wavenet.h"
#include "tests/nam/support/wavenet_model_builder.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace vantrel::test;
using nlohmann::json;

// Base folder for the real user files, supplied by the build. Each test path is this plus "/" and
// a file name.
const std::string kDataDir = VANTREL_TEST_DATA_DIR;

json read_json(const std::string& path)
{
    std::ifstream file(path);
    // A missing or malformed file makes json::parse throw, which fails the test.
    return json::parse(file);
}

// The network description of a legacy-key user file, for the reference.
WaveNetSpec shape_from_legacy_config(const json& config)
{
    WaveNetSpec net;
    for (const auto& layer : config["layers"]) {
        // Each entry of "layers" becomes one array using the same dilation list, kernel size and
        // activation on every layer. The legacy boolean "gated" maps to the gating mode "gated" or
        // "none".
        LayerArraySpec a =
            uniform_array(layer["input_size"], layer["condition_size"], layer["channels"], layer["head_size"],
                          layer["dilations"].get<std::vector<int>>(), layer["kernel_size"], layer["activation"],
                          layer["gated"].get<bool>() ? "gated" : "none");
        // The head bias flag is not among uniform_array's arguments, so it is copied separately.
        a.head_bias = layer["head_bias"];
        net.arrays.push_back(a);
    }
    return net;
}

// The parameter is a file name relative to kDataDir.
class RealFileTest : public ::testing::TestWithParam<std::string> { };

TEST_P(RealFileTest, LoadsPlaysAndMatchesReference)
{
    const std::string path = kDataDir + "/" + GetParam();
    auto model = nam::load_model(path);
    ASSERT_EQ(model->NumInputChannels(), 1);
    ASSERT_EQ(model->NumOutputChannels(), 1);
    EXPECT_EQ(model->GetExpectedSampleRate(), -1.0);

    // A second of a 110 Hz note after the default prewarming reset.
    model->Reset(48000.0, 512);
    // 48000 samples at 48 kHz make one second, so the note runs 110 full cycles at amplitude 0.3.
    FloatSignal note(1, std::vector<float>(48000));
    for (std::size_t t = 0; t < note[0].size(); ++t)
        note[0][t] = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 110.0 * t / 48000.0));
    // Blocks of 512 match the largest block size passed to Reset.
    const FloatSignal played = process_in_blocks(*model, note, {512});
    double sum = 0.0, sum_of_squares = 0.0;
    for (float v : played[0]) {
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sum_of_squares += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(played[0].size());
    // Population standard deviation, sqrt(E[x²] − E[x]²). A constant output such as a pure offset
    // gives 0 and fails, so the check demands a varying response, not just a nonzero one.
    const double deviation = std::sqrt(sum_of_squares / n - (sum / n) * (sum / n));
    EXPECT_GT(deviation, 1e-3) << "the model should respond to the note";

    // From silence, the engine follows the reference built from the file's own weights.
    const json file = read_json(path);
    const WaveNetSpec net = shape_from_legacy_config(file["config"]);
    const std::vector<float> weights = file["weights"].get<std::vector<float>>();
    // A second instance with prewarm turned off starts from zeroed history, as the reference does,
    // and carries no state from the first instance's note.
    auto fresh = nam::load_model(path);
    fresh->SetPrewarmOnReset(false);
    fresh->Reset(48000.0, 256);
    const FloatSignal input = random_signal(1, 3000, 8);
    const FloatSignal output = process_in_blocks(*fresh, input, {256, 100});
    // The reference runs in double precision, so the float input is widened.
    Signal reference_input(1, std::vector<double>(input[0].begin(), input[0].end()));
    const Signal expected = ReferenceWaveNet(net, weights).run(reference_input);
    for (std::size_t t = 0; t < expected[0].size(); ++t)
        ASSERT_NEAR(output[0][t], expected[0][t], 1e-5 + 1e-4 * std::abs(expected[0][t])) << "frame " << t;
}

// Test names may not hold dots or hyphens, so each file name is mapped to "standard" or "small".
INSTANTIATE_TEST_SUITE_P(UserFiles, RealFileTest, ::testing::Values("wavenet-small-crlf.nam", "wavenet-standard.nam"),
                         [](const auto& info) { return info.param == "wavenet-standard.nam" ? "standard" : "small"; });

// build creates a fresh model on every call, so one test can make several independent instances
// with identical weights. PrintTo makes gtest show the name instead of raw bytes.
struct ModelCase {
    std::string name;
    std::function<std::unique_ptr<nam::DSP>()> build;
    friend void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }
};

std::unique_ptr<nam::DSP> from_shape(const WaveNetSpec& net, unsigned seed)
{
    // The weight count comes from the shape, so the file always matches it. The same seed always
    // yields the same model.
    return nam::load_model_from_json(model_file_json(net, random_weights(weight_count(net), seed, 0.2f)));
}

// One array on 4 channels with three gated layers, the second switched to blended, two FiLMs
// active, a SiLU post-stack head and a condition network with its own weights from seed 4.
WaveNetSpec busy_shape()
{
    WaveNetSpec net;
    LayerArraySpec a = uniform_array(1, 2, 4, 3, {1, 3, 9}, 3, "Tanh", "gated");
    a.gating_modes[1] = "blended";
    a.films[kActivationPreFilm].active = true;
    a.films[kConvPreFilm].active = true;
    net.arrays.push_back(a);
    net.head = PostHeadSpec {4, 1, {3, 2}, "SiLU"};
    WaveNetSpec condition;
    condition.arrays.push_back(uniform_array(1, 1, 2, 2, {1, 2}, 3));
    net.condition =
        ConditionSpec {std::make_shared<WaveNetSpec>(condition), random_weights(weight_count(condition), 4)};
    return net;
}

std::unique_ptr<nam::DSP> a2_fast(int channels, std::size_t weight_total, unsigned seed)
{
    auto model = nam::create_model_config("WaveNet", a2_config_json(channels), -1.0)
                     ->create(random_weights(weight_total, seed, 0.15f), -1.0);
    // The model must not be the generic WaveNet class. EXPECT only records a failure, so the model
    // is still returned and used.
    EXPECT_EQ(dynamic_cast<nam::wavenet::WaveNet*>(model.get()), nullptr) << "expected the A2 fast model";
    return model;
}

std::vector<ModelCase> model_cases()
{
    return {
        {"standard_8_4", [] { return from_shape(standard_shape(8, 4), 1); }},
        {"post_stack_head",
         [] {
             WaveNetSpec net = standard_shape(4, 2);
             for (auto& a : net.arrays)
                 a.legacy_keys = false, a.head_kernel_size = 2;
             net.head = PostHeadSpec {3, 1, {3, 1}, "ReLU"};
             return from_shape(net, 2);
         }},
        {"gated_films_condition_dsp", [] { return from_shape(busy_shape(), 3); }},
        {"a2_fast_3", [] { return a2_fast(3, 1871, 4); }},
        {"a2_fast_8", [] { return a2_fast(8, 12146, 5); }},
        {"a2_generic_8",
         [] {
             // Same configuration, weight count and seed as a2_fast_8, but built directly through
             // WaveNetConfig, so the generic engine is checked on the same network.
             return nam::wavenet::WaveNetConfig::from_json(a2_config_json(8), -1.0)
                 .create(random_weights(12146, 5, 0.15f), -1.0);
         }},
    };
}

class ModelRuntimeTest : public ::testing::TestWithParam<ModelCase> { };

// Compares a model against one that was reset without prewarm and then fed the
// same amount of silence by hand.
void expect_same_as_silence_fed(nam::DSP& prewarmed, const ModelCase& c, int block, double tolerance)
{
    auto fed = c.build();
    fed->SetPrewarmOnReset(false);
    fed->Reset(48000.0, block);
    // Ceiling division to whole blocks. With PrewarmSamples 130 and block 64, (130 + 63) / 64 = 3
    // blocks, or 192 samples of silence.
    const std::size_t silent_blocks = (fed->PrewarmSamples() + block - 1) / block;
    const FloatSignal silence =
        FloatSignal(static_cast<std::size_t>(fed->NumInputChannels()), std::vector<float>(silent_blocks * block, 0.0f));
    process_in_blocks(*fed, silence, {block});

    // Both models then get the same 2048 frames from seed 9, in the same block size.
    const FloatSignal input = random_signal(prewarmed.NumInputChannels(), 2048, 9);
    const FloatSignal a = process_in_blocks(prewarmed, input, {block});
    const FloatSignal b = process_in_blocks(*fed, input, {block});
    for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t t = 0; t < a[c].size(); ++t)
            ASSERT_NEAR(a[c][t], b[c][t], tolerance + tolerance * std::abs(b[c][t])) << "frame " << t;
}

TEST_P(ModelRuntimeTest, FirstAndSnapshotPrewarmEqualFeedingSilence)
{
    const ModelCase& c = GetParam();
    const int block = 64;
    auto model = c.build();
    model->Reset(48000.0, block);  // first reset: silence runs through the model
    expect_same_as_silence_fed(*model, c, block, 1e-6);
    model->Reset(48000.0, block);  // later resets: histories refilled from snapshots
    // The snapshot path is checked against the looser 1e-5 bound, the first reset against 1e-6.
    expect_same_as_silence_fed(*model, c, block, 1e-5);
}

TEST_P(ModelRuntimeTest, ProcessDoesNotAllocate)
{
    // Skips the test when the build cannot count allocations.
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    auto model = GetParam().build();
    model->Reset(48000.0, 256);
    // 613 frames, exactly enough for the four blocks below.
    const FloatSignal input = random_signal(model->NumInputChannels(), 256 + 100 + 1 + 256, 2);
    AllocationCounter counter;
    std::vector<const float*> in(input.size());
    // Every buffer is allocated before the count is read at the next step, so only allocations
    // made inside process are compared.
    std::vector<float> out_storage(static_cast<std::size_t>(model->NumOutputChannels()) * 256);
    std::vector<float*> out(static_cast<std::size_t>(model->NumOutputChannels()));
    const std::size_t before = counter.count();
    std::size_t position = 0;
    // Sizes from 1 to 256 all stay within the 256 given to Reset, so 256 output frames per channel
    // always suffice.
    for (int n : {256, 100, 1, 256}) {
        for (std::size_t ch = 0; ch < in.size(); ++ch)
            in[ch] = input[ch].data() + position;
        for (std::size_t ch = 0; ch < out.size(); ++ch)
            out[ch] = out_storage.data() + ch * 256;
        model->process(in.data(), out.data(), n);
        position += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(counter.count(), before);
    // No memory may be released either. The setup after the counter was created only allocates.
    EXPECT_EQ(counter.freeCount(), 0u);
}

// Test names come from each ModelCase's name.
INSTANTIATE_TEST_SUITE_P(Models, ModelRuntimeTest, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
