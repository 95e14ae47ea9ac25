// Checks that "Linear" model files and .wav impulse responses load as Linear models.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nam/linear/linear.h"
#include "nam/loading/loader.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/wav_bytes.h"

namespace nam {
namespace {

nlohmann::json linear_file(const nlohmann::json& config, std::vector<float> weights)
{
    return {{"version", "0.5.0"},
            {"architecture", "Linear"},
            {"config", config},
            {"weights", weights},
            {"sample_rate", 48000}};
}

TEST(LinearConfig, ReadsKeysAndDefaults)
{
    // Three taps plus one output bias make the four weights, and with no "implementation" key the
    // model reports the direct path.
    auto model = load_model_from_json(linear_file({{"receptive_field", 3}, {"bias", true}}, {1, 0, 0, 0.5f}));
    auto* linear = dynamic_cast<Linear*>(model.get());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->NumInputChannels(), 1);
    EXPECT_EQ(linear->NumOutputChannels(), 1);
    EXPECT_EQ(linear->GetExpectedSampleRate(), 48000.0);
    EXPECT_EQ(linear->GetActiveImplementation(), linear::LinearImplementation::Direct);

    // One input and two outputs need one two-tap response per output and no bias, so 2 x 2 = 4
    // weights; the implementation name matches whatever its case.
    auto forced = load_model_from_json(linear_file(
        {{"receptive_field", 2}, {"bias", false}, {"out_channels", 2}, {"implementation", "Partitioned-FFT"}},
        {1, 0, 0, 1}));
    EXPECT_EQ(dynamic_cast<Linear&>(*forced).GetActiveImplementation(), linear::LinearImplementation::PartitionedFft);
    EXPECT_EQ(forced->NumOutputChannels(), 2);

    // Without "receptive_field" the config lookup throws the JSON library's out_of_range, so that
    // key is required.
    EXPECT_THROW(load_model_from_json(linear_file({{"bias", false}}, {1})), nlohmann::json::out_of_range);
    EXPECT_THROW(
        load_model_from_json(linear_file({{"receptive_field", 1}, {"bias", false}, {"implementation", "x"}}, {1})),
        std::runtime_error);
}

TEST(LinearConfig, WavFileBecomesOneInputLinearWithAChannelPerOutput)
{
    const std::filesystem::path folder = vantrel::test::makeTemporaryFolder("vantrel-linear-config");
    // The upper-case extension checks that an impulse file is recognised whatever the case of its
    // name.
    const auto path = folder / "impulse.WAV";
    // Left: a unit impulse at tap 0; right: half at tap 1.
    vantrel::test::wav_bytes::Format stereo;
    stereo.channels = 2;
    stereo.sampleRate = 44100;
    // Interleaved L R frames (32767, 0), (0, 16384), (0, 0) give left tap 0 = 32767/32768 and
    // right tap 1 = 16384/32768 = 0.5.
    vantrel::test::wav_bytes::writeBytes(
        path,
        vantrel::test::wav_bytes::wavFile(
            {{"fmt ", stereo.body()}, {"data", vantrel::test::wav_bytes::samples16({32767, 0, 0, 16384, 0, 0})}}));
    auto model = load_model(path);
    // The folder is deleted before the model is used, so the checks below rest on what was loaded,
    // not on the file.
    std::filesystem::remove_all(folder);
    ASSERT_NE(dynamic_cast<Linear*>(model.get()), nullptr);
    EXPECT_EQ(model->NumInputChannels(), 1);
    EXPECT_EQ(model->NumOutputChannels(), 2);
    EXPECT_EQ(model->GetExpectedSampleRate(), 44100.0);

    // Processing at the file's own rate leaves the taps unresampled.
    model->Reset(44100.0, 4);
    const float input[] = {1.0f, 2.0f, 0.0f, 0.0f};
    float left[4], right[4];
    const float* in[] = {input};
    float* out[] = {left, right};
    // For input 1, 2 the left output copies it (1, 2), while the right delays it one frame and
    // halves it (0.5 at frame 1, 1 at frame 2).
    model->process(in, out, 4);
    EXPECT_NEAR(left[0], 1.0f, 1e-4);
    EXPECT_NEAR(left[1], 2.0f, 1e-4);
    EXPECT_NEAR(right[1], 0.5f, 1e-4);
    EXPECT_NEAR(right[2], 1.0f, 1e-4);
}

}  // namespace
}  // namespace nam
