// A model played at its own rate: which models qualify, that it plays directly at its own
// rate, and that at another rate it runs at its rate for blocks the converters size, keeps its
// metadata, and comes back delayed by exactly the latency it states.
#include "processor/rate_matched_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "nam/loading/loader.h"
#include "tests/support/noise.h"

namespace {

// The engine's base model passes its input through: a model whose only effect is its rate.
// It records how the converters drive it.
class IdentityModel : public nam::DSP {
public:
    explicit IdentityModel(double declaredRate)
        : nam::DSP(1, 1, declaredRate)
    { }

    void Reset(double sampleRate, int maxBufferSize) override
    {
        resetRate = sampleRate;
        nam::DSP::Reset(sampleRate, maxBufferSize);
    }
    void process(const float* const* input, float* const* output, int numFrames) noexcept override
    {
        largestBlock = std::max(largestBlock, numFrames);
        framesSeen += numFrames;
        nam::DSP::process(input, output, numFrames);
    }

    double resetRate = 0.0;
    int largestBlock = 0;
    long long framesSeen = 0;
};

std::unique_ptr<nam::DSP> linearModelDeclaring(double rate)
{
    return nam::load_model_from_json(nlohmann::json::parse(R"({"version": "0.5.0", "architecture": "Linear",
        "config": {"receptive_field": 4, "bias": false}, "weights": [1.0, 0.5, 0.25, 0.125], "sample_rate": )" +
                                                           std::to_string(rate) + "}"));
}

// Plays the signal through in blocks of at most maxBlock frames of varying size.
std::vector<float> play(nam::DSP& model, const std::vector<float>& input, int maxBlock)
{
    std::vector<float> output(input.size());
    size_t start = 0;
    for (int turn = 0; start < input.size(); ++turn) {
        const int frames = static_cast<int>(std::min<size_t>(input.size() - start, turn % 3 == 0 ? maxBlock : 37));
        const float* in = input.data() + start;
        float* out = output.data() + start;
        model.process(&in, &out, frames);
        start += static_cast<size_t>(frames);
    }
    return output;
}

}  // namespace

TEST(RateMatchedModel, OnlyModelsThatDeclareARateAndDoNotAdaptThemselvesQualify)
{
    EXPECT_TRUE(RateMatchedModel::isMatchable(IdentityModel(48000.0)));
    EXPECT_FALSE(RateMatchedModel::isMatchable(IdentityModel(-1.0)));  // rate unknown
    // A linear model (and so a .wav model) resamples its own taps.
    EXPECT_FALSE(RateMatchedModel::isMatchable(*linearModelDeclaring(48000.0)));
}

TEST(RateMatchedModel, AtTheModelsOwnRatePlaysItDirectly)
{
    auto inner = std::make_unique<IdentityModel>(48000.0);
    IdentityModel& seen = *inner;
    RateMatchedModel model(std::move(inner));
    model.Reset(48000.0, 128);
    EXPECT_EQ(model.latencySamples(), 0);
    EXPECT_EQ(seen.resetRate, 48000.0);
    const std::vector<float> input = vantrel::test::uniformNoise(1000, 3, 0.5f);
    EXPECT_EQ(play(model, input, 128), input);
}

TEST(RateMatchedModel, AtAnotherRateRunsTheModelAtItsOwnAndReturnsDelayedByItsLatency)
{
    constexpr double deviceRate = 44100.0, modelRate = 48000.0;
    constexpr int maxBlock = 128;
    auto inner = std::make_unique<IdentityModel>(modelRate);
    inner->SetLoudness(-22.5);
    inner->SetInputLevel(9.0);
    IdentityModel& seen = *inner;
    RateMatchedModel model(std::move(inner));
    model.Reset(deviceRate, maxBlock);

    EXPECT_EQ(model.latencySamples(), ResamplingFilter::design(deviceRate, modelRate).roundTripDelay);
    EXPECT_GT(model.latencySamples(), 0);
    EXPECT_EQ(seen.resetRate, modelRate);
    EXPECT_EQ(model.GetLoudness(), -22.5);
    EXPECT_EQ(model.GetInputLevel(), 9.0);

    // Partials spread over the passband; the identity model makes the output the round trip.
    std::vector<float> input(30000, 0.0f);
    for (const double frequency : {82.4, 659.3, 3000.0, 9000.0, 17000.0})
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += static_cast<float>(0.15 * std::sin(2.0 * std::numbers::pi * frequency * i / deviceRate));
    const std::vector<float> output = play(model, input, maxBlock);

    EXPECT_LE(seen.largestBlock, seen.GetMaxBufferSize());
    EXPECT_NEAR(static_cast<double>(seen.framesSeen), input.size() * modelRate / deviceRate, 1.0);
    const auto latency = static_cast<size_t>(model.latencySamples());
    double error = 0.0, signal = 0.0;
    for (size_t i = 2048; i + latency < output.size(); ++i) {
        const double difference = output[i + latency] - input[i];
        error += difference * difference;
        signal += static_cast<double>(input[i]) * input[i];
    }
    EXPECT_LT(10.0 * std::log10(error / signal), -90.0);
}
