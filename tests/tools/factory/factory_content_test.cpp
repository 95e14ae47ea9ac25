// The factory content: each model follows its reference amp on the held-out DI that the tools
// regenerate, the cabinets load as sane impulse responses, and the tools stay repeatable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nam/loading/loader.h"
#include "nam/loading/wav_reader.h"
#include "tests/nam/support/block_runner.h"
#include "tools/factory/reference_amp.h"
#include "tools/factory/training_di.h"
#include "tools/factory/wav_writer.h"

namespace {

using namespace VantrelFactory;

// VANTREL_SOURCE_DIR is a compile definition, so the tests read the committed files in the source
// tree rather than copies.
const std::filesystem::path kFactoryDir = std::filesystem::path(VANTREL_SOURCE_DIR) / "resources" / "factory";

// Returns the sum of squares in double precision from index from to the end. When from is at or
// past the end, it returns 0.
double energy(const std::vector<float>& samples, std::size_t from = 0)
{
    double sum = 0.0;
    for (std::size_t n = from; n < samples.size(); ++n)
        sum += static_cast<double>(samples[n]) * samples[n];
    return sum;
}

// Writes what the test played as <VANTREL_TEST_OUTPUT_DIR>/factory/<name>.wav for a person to
// listen to (nothing when the variable is unset).
void keepForListening(const std::string& name, const std::vector<float>& samples)
{
    // With the variable unset nothing is written, so ordinary runs leave no files.
    const char* root = std::getenv("VANTREL_TEST_OUTPUT_DIR");
    if (root == nullptr)
        return;
    const auto folder = std::filesystem::path(root) / "factory";
    std::filesystem::create_directories(folder);
    writeMonoFloatWav(folder / (name + ".wav"), samples, kFactorySampleRate);
}

// The name field is both the .nam file stem and the metadata name. The voicing field picks the
// reference amp and names the instantiation. The maxErrorToSignal field is the bound on error
// energy over reference energy.
struct FactoryModel {
    std::string name;
    std::string voicing;
    std::string toneType;
    double maxErrorToSignal;
};

// GoogleTest prints the parameter through this function, so failure messages show only the model's
// name.
void PrintTo(const FactoryModel& model, std::ostream* out)
{
    *out << model.name;
}

class FactoryModelTest : public ::testing::TestWithParam<FactoryModel> { };

TEST_P(FactoryModelTest, FollowsItsReferenceAmpOnTheHeldOutDi)
{
    const FactoryModel& factory = GetParam();
    const auto path = kFactoryDir / "models" / (factory.name + ".nam");
    const std::vector<float> di = renderTrainingDi(DiPart::heldOut);
    const std::vector<float> reference = renderReferenceAmp(voicingNamed(factory.voicing), di);

    auto model = nam::load_model(path);
    EXPECT_EQ(model->GetExpectedSampleRate(), kFactorySampleRate);
    model->Reset(kFactorySampleRate, 512);
    // The block size of 512 matches the maximum block size given to Reset.
    const std::vector<float> played = vantrel::test::process_in_blocks(*model, {di}, {512})[0];

    double error = 0.0;
    for (std::size_t n = 0; n < played.size(); ++n)
        error += (static_cast<double>(reference[n]) - played[n]) * (static_cast<double>(reference[n]) - played[n]);
    // This ratio is squared error over reference energy. For example, 0.01 means the error carries
    // 1 % of the reference's energy, about -20 dB.
    const double errorToSignal = error / energy(reference);
    RecordProperty("error_to_signal", std::to_string(errorToSignal));
    std::printf("%s: error-to-signal ratio %.5f on the held-out DI\n", factory.name.c_str(), errorToSignal);
    EXPECT_LE(errorToSignal, factory.maxErrorToSignal);

    // Loudness is the RMS level of the model's own output on the held-out DI, in dB.
    ASSERT_TRUE(model->HasLoudness());
    // The expected level is 10·log10 of the mean square; a mean square of 0.01 gives -20 dB. The
    // stored loudness must match it to within 0.05 dB.
    EXPECT_NEAR(model->GetLoudness(), 10.0 * std::log10(energy(played) / played.size()), 0.05);

    std::ifstream file(path);
    const auto metadata = nlohmann::json::parse(file)["metadata"];
    EXPECT_EQ(metadata["name"], factory.name);
    EXPECT_EQ(metadata["tone_type"], factory.toneType);
    EXPECT_EQ(metadata["gear_type"], "amp");
    EXPECT_EQ(metadata["modeled_by"], "Vantrel");

    keepForListening(factory.voicing + "-reference", reference);
    keepForListening(factory.voicing + "-model", played);
}

// Instances are named by voicing ("clean", "drive") because GoogleTest needs alphanumeric names.
INSTANTIATE_TEST_SUITE_P(Factory, FactoryModelTest,
                         ::testing::Values(FactoryModel {"Vantrel Clean", "clean", "clean", 0.01},
                                           FactoryModel {"Vantrel Drive", "drive", "crunch", 0.03}),
                         [](const auto& info) { return info.param.voicing; });

// A memory longer than the standard WaveNet's receptive field could not be learnt: after a loud
// chord stops, the reference must be silent again within that many samples.
TEST(ReferenceAmpTest, ForgetsALoudPassageWithinTheReceptiveField)
{
    constexpr std::size_t receptiveField = 4093;
    for (const AmpVoicing& voicing : {cleanVoicing(), driveVoicing()}) {
        // One second of silence, whose first 24000 samples hold a sine at amplitude 0.5. The tail
        // after 24000 + 4093 samples must peak below 1e-3 of the loud part's maximum, which is -60
        // dB.
        std::vector<float> di(48000, 0.0f);
        for (std::size_t n = 0; n < 24000; ++n)
            di[n] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 82.41 * n / kFactorySampleRate));
        const std::vector<float> out = renderReferenceAmp(voicing, di);
        const float loud = *std::max_element(out.begin(), out.begin() + 24000);
        const auto after = out.begin() + 24000 + receptiveField;
        const float left =
            std::abs(*std::max_element(after, out.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LT(left, 1e-3f * loud) << voicing.name;
    }
}

TEST(TrainingDiTest, HeldOutPartIsRepeatableAndPlayed)
{
    const std::vector<float> first = renderTrainingDi(DiPart::heldOut);
    // Two renders compare equal sample for sample, so regenerating the held-out DI gives the same
    // track every time.
    EXPECT_EQ(first, renderTrainingDi(DiPart::heldOut));
    // The track's length is the plan's seconds times the sample rate, truncated to whole samples.
    ASSERT_EQ(first.size(), static_cast<std::size_t>(planOf(DiPart::heldOut).seconds * kFactorySampleRate));
    const float peak = std::abs(
        *std::max_element(first.begin(), first.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
}

// Evaluates the impulse response's DFT at 16 log-spaced frequencies, from 800 Hz at i = 0 up to
// 1250 Hz at i = 15. It returns the mean of their magnitudes in dB, so unity gain across that band
// gives 0 dB.
double levelNearOneKilohertzDb(const std::vector<float>& ir, double sampleRate)
{
    double sum = 0.0;
    constexpr int points = 16;
    for (int i = 0; i < points; ++i) {
        const double frequency = 800.0 * std::pow(1250.0 / 800.0, i / (points - 1.0));
        std::complex<double> response = 0.0;
        for (std::size_t n = 0; n < ir.size(); ++n)
            response +=
                static_cast<double>(ir[n]) * std::polar(1.0, -2.0 * std::numbers::pi * frequency * n / sampleRate);
        sum += 20.0 * std::log10(std::abs(response));
    }
    return sum / points;
}

class FactoryCabinetTest : public ::testing::TestWithParam<std::string> { };

TEST_P(FactoryCabinetTest, LoadsAsAShortDecayingResponseAtUnityNearOneKilohertz)
{
    const auto path = kFactoryDir / "cabinets" / (GetParam() + ".wav");
    double sampleRate = 0.0;
    int channels = 0;
    const std::vector<float> ir = nam::read_wav_impulse_response(path, sampleRate, channels);
    EXPECT_EQ(sampleRate, 48000.0);
    EXPECT_EQ(channels, 1);
    // The response must be between 1024 and 16384 samples long.
    ASSERT_GE(ir.size(), 1024u);
    ASSERT_LE(ir.size(), 16384u);

    const auto peak =
        std::max_element(ir.begin(), ir.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    // At 48000 Hz, 240 samples is 5 ms.
    EXPECT_LT(peak - ir.begin(), 240) << "the peak should come within 5 ms";
    // The last tenth starts at size · 9 / 10; for 10000 samples that is index 9000. Its energy
    // must stay below 1e-4 of the total, which is -40 dB.
    EXPECT_LT(energy(ir, ir.size() * 9 / 10), 1e-4 * energy(ir)) << "the last tenth should have decayed";
    EXPECT_NEAR(levelNearOneKilohertzDb(ir, sampleRate), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryCabinetTest, ::testing::Values("Vantrel 1x12", "Vantrel 4x12"),
                         [](const auto& info) {
                             return info.param == "Vantrel 1x12" ? "OneByTwelve" : "FourByTwelve";
                         });

}  // namespace
