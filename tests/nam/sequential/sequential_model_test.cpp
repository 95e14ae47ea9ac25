// Checks the sequential chain: its construction checks and texts, processing through every
// child, one prewarm for the whole chain, flag restoring on a failed Reset, and the config checks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "nam/linear/linear.h"
#include "nam/loading/loader.h"
#include "nam/sequential/sequential_model.h"
#include "tests/support/allocation_counter.h"

namespace nam::sequential {
namespace {

// Counts what it is asked to do; output = input + 1 on every output channel.
class Probe : public DSP {
public:
    // Each Probe reads only its first input channel and writes to every output channel, so one
    // class can stand for a child of any channel counts; a rate of -1.0 is passed wherever the
    // tests want a child with no fixed rate.
    Probe(int in, int out, double rate, int prewarmSamples, bool fail_reset = false)
        : DSP(in, out, rate),
          prewarm_length(prewarmSamples),
          fail_on_reset(fail_reset)
    { }
    // Every call counts into frames_processed, prewarm blocks included, which is how the prewarm
    // test sees how many samples the chain pushed through each child.
    void process(const float* const* input, float* const* output, int num_frames) noexcept override
    {
        frames_processed += num_frames;
        for (int c = 0; c < out_channels; ++c)
            for (int t = 0; t < num_frames; ++t)
                output[c][t] = input[0][t] + 1.0f;
    }
    int PrewarmSamples() override { return prewarm_length; }
    // The throw comes before DSP::Reset, so a failing probe leaves its base state untouched and
    // the chain's Reset sees the exception at this child.
    void Reset(double sampleRate, int maxBufferSize) override
    {
        if (fail_on_reset)
            throw std::runtime_error("probe refuses");
        DSP::Reset(sampleRate, maxBufferSize);
    }
    long frames_processed = 0;

private:
    int prewarm_length;
    bool fail_on_reset;
};

// A fold over push_back, because a braced list of unique_ptr cannot be moved from:
// std::initializer_list holds const elements.
template <typename... Models> std::vector<std::unique_ptr<DSP>> make_chain(Models... models)
{
    std::vector<std::unique_ptr<DSP>> result;
    (result.push_back(std::move(models)), ...);
    return result;
}

// Returns the runtime_error text if building the chain throws, or an empty string if it is built.
std::string construction_error(std::vector<std::unique_ptr<DSP>> models, double rate)
{
    try {
        SequentialModel model(std::move(models), rate);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(SequentialModel, ConstructionChecksAndRates)
{
    EXPECT_EQ(construction_error({}, -1.0), "Sequential: 'models' must be a non-empty array");
    // A single default-constructed, that is null, unique_ptr is refused before any channel check.
    EXPECT_EQ(construction_error(make_chain(std::unique_ptr<DSP>()), -1.0), "SequentialModel: null model provided");
    EXPECT_EQ(
        construction_error(make_chain(std::make_unique<Probe>(1, 2, -1.0, 0), std::make_unique<Probe>(1, 1, -1.0, 0)),
                           -1.0),
        "SequentialModel: channel mismatch between submodels 0 and 1 (2 output channels versus 1 input channels)");
    EXPECT_EQ(
        construction_error(
            make_chain(std::make_unique<Probe>(1, 1, 44100.0, 0), std::make_unique<Probe>(1, 1, 48000.0, 0)), -1.0),
        "SequentialModel: submodel sample rate mismatch (expected 44100, got 48000)");

    // The first child has no rate and the second 44100, so the chain takes 44100; its channels
    // come from the ends, 1 in from the first child and 3 out from the last.
    SequentialModel unknown_rate(
        make_chain(std::make_unique<Probe>(1, 2, -1.0, 0), std::make_unique<Probe>(2, 3, 44100.0, 0)), -1.0);
    EXPECT_EQ(unknown_rate.GetExpectedSampleRate(), 44100.0);
    EXPECT_EQ(unknown_rate.NumInputChannels(), 1);
    EXPECT_EQ(unknown_rate.NumOutputChannels(), 3);
}

TEST(SequentialModel, ProcessesThroughEveryChildWithinTheBufferSize)
{
    // Three probes each add 1, so 0.5 becomes 3.5; the 2-channel middle hop is read only through
    // its first channel by the next probe.
    SequentialModel model(make_chain(std::make_unique<Probe>(1, 2, -1.0, 0), std::make_unique<Probe>(2, 1, -1.0, 0),
                                     std::make_unique<Probe>(1, 1, -1.0, 0)),
                          -1.0);
    // With prewarm off, Reset pushes no samples through the chain before the measured process
    // call.
    model.SetPrewarmOnReset(false);
    model.Reset(48000.0, 256);
    std::vector<float> input(256, 0.5f), output(256, 0.0f);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    {
        // The counter covers only the process call: passing a block through three children must
        // neither allocate nor free, checked only where counting is available.
        vantrel::test::AllocationCounter counter;
        model.process(in, out, 256);
        if (vantrel::test::allocationCountingAvailable()) {
            EXPECT_EQ(counter.count(), 0u);
            EXPECT_EQ(counter.freeCount(), 0u);
        }
    }
    EXPECT_EQ(output[0], 3.5f);
    EXPECT_EQ(output[255], 3.5f);
}

TEST(SequentialModel, ResetPrewarmsTheWholeChainOnce)
{
    auto first = std::make_unique<Probe>(1, 1, -1.0, 300);
    auto second = std::make_unique<Probe>(1, 1, -1.0, 500);
    Probe* a = first.get();
    Probe* b = second.get();
    SequentialModel model(make_chain(std::move(first), std::move(second)), -1.0);
    // The chain's prewarm is the sum of its children's, 300 + 500 = 800.
    EXPECT_EQ(model.PrewarmSamples(), 800);
    model.Reset(48000.0, 256);
    // 800 samples in whole blocks of 256: four blocks through each child, and no child prewarmed alone.
    EXPECT_EQ(a->frames_processed, 1024);
    EXPECT_EQ(b->frames_processed, 1024);
    // After the chain's Reset the child's own prewarm flag reads true again, so switching it off
    // for the chain's prewarm did not stick.
    EXPECT_TRUE(a->GetPrewarmOnReset());

    // 2000000000 + 2000000000 does not fit in an int; the sum is held at INT_MAX instead of
    // wrapping negative.
    SequentialModel saturated(
        make_chain(std::make_unique<Probe>(1, 1, -1.0, 2000000000), std::make_unique<Probe>(1, 1, -1.0, 2000000000)),
        -1.0);
    EXPECT_EQ(saturated.PrewarmSamples(), 2147483647);
}

TEST(SequentialModel, FailedResetRestoresTheChildrensFlags)
{
    auto first = std::make_unique<Probe>(1, 1, -1.0, 0);
    Probe* a = first.get();
    // The second child throws from Reset, so the chain's Reset fails after it has already changed
    // the first child's flag.
    SequentialModel model(make_chain(std::move(first), std::make_unique<Probe>(1, 1, -1.0, 0, true)), -1.0);
    ASSERT_TRUE(a->GetPrewarmOnReset());
    EXPECT_THROW(model.Reset(48000.0, 64), std::runtime_error);
    EXPECT_TRUE(a->GetPrewarmOnReset());
}

// A one-tap Linear file with no bias whose single weight is the gain; sample_rate is written only
// when one is given.
nlohmann::json gain_file(float gain, std::optional<double> rate = std::nullopt)
{
    nlohmann::json file = {{"version", "0.5.0"},
                           {"architecture", "Linear"},
                           {"config", {{"receptive_field", 1}, {"bias", false}}},
                           {"weights", {gain}}};
    if (rate)
        file["sample_rate"] = *rate;
    return file;
}

TEST(SequentialConfig, BuildsTheChainAndChecksTheFile)
{
    nlohmann::json file = {{"version", "0.5.0"},
                           {"architecture", "Sequential"},
                           {"weights", nlohmann::json::array()},
                           {"config", {{"models", {gain_file(2.0f), gain_file(3.0f, 48000.0)}}}}};
    auto model = load_model_from_json(file);
    ASSERT_NE(dynamic_cast<SequentialModel*>(model.get()), nullptr);
    // Only the second child's file names a rate, and the chain takes it as its own.
    EXPECT_EQ(model->GetExpectedSampleRate(), 48000.0);
    model->Reset(48000.0, 4);
    const float input[] = {1.0f, -1.0f};
    float output[2];
    const float* in[] = {input};
    float* out[] = {output};
    model->process(in, out, 2);
    // The gains multiply through the chain: 1 × 2 × 3 = 6 and -1 × 2 × 3 = -6.
    EXPECT_FLOAT_EQ(output[0], 6.0f);
    EXPECT_FLOAT_EQ(output[1], -6.0f);

    // Returns the loader's runtime_error text, or an empty string if the file loads.
    auto errorOf = [](const nlohmann::json& bad) -> std::string {
        try {
            load_model_from_json(bad);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    };
    nlohmann::json with_weights = file;
    with_weights["weights"] = {1.0};
    EXPECT_EQ(errorOf(with_weights), "Sequential: top-level weights must be empty; weights belong to the child models");
    nlohmann::json no_models = file;
    no_models["config"] = nlohmann::json::object();
    EXPECT_EQ(errorOf(no_models), "Sequential: config must contain a 'models' array");
    nlohmann::json empty_models = file;
    empty_models["config"]["models"] = nlohmann::json::array();
    EXPECT_EQ(errorOf(empty_models), "Sequential: 'models' must be a non-empty array");
    nlohmann::json incomplete = file;
    // The second child loses only its weights, which is enough to make it an incomplete model
    // file.
    incomplete["config"]["models"][1].erase("weights");
    EXPECT_EQ(errorOf(incomplete),
              "Sequential: each child must be a complete NAM model with version, architecture, config, and weights");
}

}  // namespace
}  // namespace nam::sequential
