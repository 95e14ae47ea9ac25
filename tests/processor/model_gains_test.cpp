// The model gains: what each option does with a model's declared loudness and input level, and
// that undeclared metadata or an option that is off leaves the model alone.
#include "processor/model_gains.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

struct Metadata {
    std::optional<double> loudness;
    std::optional<double> inputLevelDbu;
};

std::unique_ptr<nam::DSP> modelWith(const Metadata& metadata)
{
    auto model = std::make_unique<nam::DSP>(1, 1, 48000.0);
    if (metadata.loudness)
        model->SetLoudness(*metadata.loudness);
    if (metadata.inputLevelDbu)
        model->SetInputLevel(*metadata.inputLevelDbu);
    return model;
}

}  // namespace

TEST(ModelGains, LoudnessIsBroughtToMinus18DbOnlyWhenDeclaredAndAskedFor)
{
    struct Case {
        const char* what;
        std::optional<double> loudness;
        bool normalise;
        double expectedOutputDb;
    };
    const Case cases[] = {
        {"a quiet capture is raised", -26.4, true, 8.4},
        {"a loud capture is lowered", -11.0, true, -7.0},
        {"a capture at the reference stays", -18.0, true, 0.0},
        {"no declared loudness", std::nullopt, true, 0.0},
        {"option off", -26.4, false, 0.0},
    };
    for (const Case& c : cases) {
        ModelOptions options;
        options.normaliseLoudness = c.normalise;
        const ModelGains gains = modelGains(*modelWith({c.loudness, 12.0}), options);
        EXPECT_NEAR(gains.outputDb, c.expectedOutputDb, 1e-9) << c.what;
        EXPECT_EQ(gains.inputDb, 0.0) << c.what;
    }
}

TEST(ModelGains, InputIsScaledByInterfaceLevelMinusCaptureLevel)
{
    struct Case {
        const char* what;
        std::optional<double> captureLevelDbu;
        std::optional<double> interfaceLevelDbu;
        bool calibrate;
        double expectedInputDb;
    };
    const Case cases[] = {
        // The same volts read lower on a hotter interface: the model is driven harder.
        {"hotter interface than the capture", 12.0, 18.0, true, 6.0},
        {"quieter interface than the capture", 12.0, 3.5, true, -8.5},
        {"same interface level", 12.0, 12.0, true, 0.0},
        {"no declared capture level", std::nullopt, 18.0, true, 0.0},
        {"no interface level entered", 12.0, std::nullopt, true, 0.0},
        {"option off", 12.0, 18.0, false, 0.0},
    };
    for (const Case& c : cases) {
        ModelOptions options;
        options.calibrateInput = c.calibrate;
        options.interfaceLevelDbu = c.interfaceLevelDbu;
        const ModelGains gains = modelGains(*modelWith({-20.0, c.captureLevelDbu}), options);
        EXPECT_NEAR(gains.inputDb, c.expectedInputDb, 1e-6) << c.what;  // levels are kept as float
        EXPECT_EQ(gains.outputDb, 0.0) << c.what;
    }
}
