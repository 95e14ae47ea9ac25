// Checks the slimmable container: submodel choice, its construction checks and texts, resets on
// switching, and switching from another thread while audio is processed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "nam/container/container_model.h"
#include "nam/linear/linear.h"
#include "nam/loading/loader.h"
#include "tests/support/allocation_counter.h"

namespace nam::container {
namespace {

// A one-tap Linear model: output = gain * input.
std::unique_ptr<DSP> gain_model(float gain, double rate = 48000.0)
{
    // The rate defaults to 48000. Tests pass 44100 or -1 to reach the container's rate checks.
    return std::make_unique<Linear>(1, 1, 1, false, std::vector<float> {gain}, linear::LinearImplementation::Direct,
                                    rate);
}

// Records the Reset calls it gets.
class ResetRecorder : public DSP {
public:
    explicit ResetRecorder(double rate)
        : DSP(1, 1, rate)
    { }
    // Records the call first, then forwards it, so the base class still gets the new rate and
    // buffer size.
    void Reset(double sampleRate, int max_buffer_size) override
    {
        resets.push_back({sampleRate, max_buffer_size});
        DSP::Reset(sampleRate, max_buffer_size);
    }
    struct Call {
        double rate;
        int max_buffer_size;
    };
    // Kept in call order, so tests can check the rate and buffer size of each reset.
    std::vector<Call> resets;
};

// Thresholds 0.5 and 1.0 with gains 1 and 2. The different gains let a block's output show which
// submodel made it.
std::vector<Submodel> two_gains()
{
    std::vector<Submodel> submodels;
    submodels.push_back({0.5, gain_model(1.0f)});
    submodels.push_back({1.0, gain_model(2.0f)});
    return submodels;
}

TEST(ContainerModel, ChoosesTheFirstThresholdAboveTheValue)
{
    ContainerModel container(two_gains(), 48000.0);
    EXPECT_EQ(container.GetActiveIndex(), 1u);  // starts at full size
    const struct {
        double value;
        std::size_t index;
    } cases[] = {{0.49, 0}, {0.5, 1}, {0.0, 0}, {2.0, 1}, {-1.0, 0}};
    for (const auto& c : cases) {
        container.SetSlimmableSize(c.value);
        EXPECT_EQ(container.GetActiveIndex(), c.index) << c.value;
    }
    // The breakpoints leave out the last max_value.
    EXPECT_EQ(container.GetSlimmableBreakpoints(), std::vector<double> {0.5});
}

TEST(ContainerModel, ConstructionChecks)
{
    auto expect_error = [](std::vector<Submodel> submodels, double rate, const std::string& text) {
        try {
            ContainerModel container(std::move(submodels), rate);
            FAIL() << "expected: " << text;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), text);
        }
    };
    expect_error({}, 48000.0, "ContainerModel: no submodels provided");
    std::vector<Submodel> unsorted;
    unsorted.push_back({0.5, gain_model(1.0f)});
    // Equal max_values are rejected, so the order must be strictly ascending.
    unsorted.push_back({0.5, gain_model(1.0f)});
    expect_error(std::move(unsorted), 48000.0, "ContainerModel: submodels must be sorted by ascending max_value");
    std::vector<Submodel> short_of_one;
    short_of_one.push_back({0.9, gain_model(1.0f)});
    expect_error(std::move(short_of_one), 48000.0, "ContainerModel: last submodel max_value must be >= 1.0");
    std::vector<Submodel> other_rate;
    other_rate.push_back({0.5, gain_model(1.0f, 44100.0)});
    other_rate.push_back({1.0, gain_model(1.0f)});
    expect_error(std::move(other_rate), 48000.0,
                 "ContainerModel: submodel sample rate mismatch (expected 48000, got 44100)");

    std::vector<Submodel> unknown_rate;
    // A sample rate of -1 passes the rate check, while 44100 above is rejected.
    unknown_rate.push_back({0.5, gain_model(1.0f, -1.0)});
    unknown_rate.push_back({1.0, gain_model(1.0f)});
    EXPECT_NO_THROW(ContainerModel(std::move(unknown_rate), 48000.0));
}

TEST(ContainerModel, ResetTouchesTheActiveSubmodelAndASwitchResetsTheNewOne)
{
    std::vector<Submodel> submodels;
    submodels.push_back({0.5, std::make_unique<ResetRecorder>(48000.0)});
    submodels.push_back({1.0, std::make_unique<ResetRecorder>(48000.0)});
    auto* small = static_cast<ResetRecorder*>(submodels[0].model.get());
    auto* large = static_cast<ResetRecorder*>(submodels[1].model.get());
    ContainerModel container(std::move(submodels), 48000.0);

    // 0.1 picks the small submodel. Switching before any Reset resets it at the container's
    // construction rate.
    container.SetSlimmableSize(0.1);  // before any Reset: the container's own rate
    ASSERT_EQ(small->resets.size(), 1u);
    EXPECT_EQ(small->resets[0].rate, 48000.0);

    // Reset reaches only the active submodel, so small gets its second reset and large gets none.
    container.Reset(96000.0, 128);
    EXPECT_EQ(small->resets.size(), 2u);
    EXPECT_TRUE(large->resets.empty());
    // The newly active submodel is reset with the last Reset's rate and buffer size (96000 and
    // 128), not the construction rate.
    container.SetSlimmableSize(1.0);
    ASSERT_EQ(large->resets.size(), 1u);
    EXPECT_EQ(large->resets[0].rate, 96000.0);
    EXPECT_EQ(large->resets[0].max_buffer_size, 128);
    container.SetSlimmableSize(1.0);  // no change, no reset
    EXPECT_EQ(large->resets.size(), 1u);
}

TEST(ContainerModel, LoadsFromAModelFile)
{
    // Minimal one-tap Linear files, giving gains 1 and 3.
    auto linear_file = [](float gain) {
        return nlohmann::json {{"version", "0.5.0"},
                               {"architecture", "Linear"},
                               {"config", {{"receptive_field", 1}, {"bias", false}}},
                               {"weights", {gain}}};
    };
    const nlohmann::json file = {
        {"version", "0.5.0"},
        {"architecture", "SlimmableContainer"},
        {"weights", nlohmann::json::array()},
        {"config",
         {{"submodels",
           {{{"max_value", 0.3}, {"model", linear_file(1.0f)}}, {{"max_value", 1.0}, {"model", linear_file(3.0f)}}}}}}};
    // The loader must hand back a ContainerModel whose one breakpoint is the first submodel's 0.3.
    auto model = load_model_from_json(file);
    auto* container = dynamic_cast<ContainerModel*>(model.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetSlimmableBreakpoints(), std::vector<double> {0.3});

    nlohmann::json empty = file;
    empty["config"]["submodels"] = nlohmann::json::array();
    try {
        load_model_from_json(empty);
        FAIL();
    } catch (const std::runtime_error& error) {
        // An empty list is refused with the loader's message, not ContainerModel's "no submodels"
        // text.
        EXPECT_STREQ(error.what(), "SlimmableContainer: 'submodels' must be a non-empty array");
    }
}

// Every block must come wholly from one prepared submodel, whatever the switching thread does.
TEST(ContainerModel, SwitchingWhileAnotherThreadProcesses)
{
    ContainerModel container(two_gains(), 48000.0);
    container.Reset(48000.0, 64);
    std::atomic<bool> stop {false};
    // 0.2 picks the gain-1 submodel and 0.9 the gain-2 one, so the active model flips as fast as
    // this thread runs.
    std::thread switcher([&] {
        for (int i = 0; !stop.load(); ++i)
            container.SetSlimmableSize(i % 2 == 0 ? 0.2 : 0.9);
    });
    std::vector<float> input(64), output(64);
    // All inputs are non-zero, so output[0] / input[0] gives the block's gain.
    for (int i = 0; i < 64; ++i)
        input[i] = 0.01f * static_cast<float>(i + 1);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    int mixed_blocks = 0, blocks_at_one = 0, blocks_at_two = 0;
    std::size_t allocations = 0, frees = 0;
    // Until both sizes have been heard, however late the switching thread gets to run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto both_heard = [&] { return blocks_at_one > 0 && blocks_at_two > 0; };
    // At least 20000 blocks. After that the loop keeps going until both gains have been heard, or
    // 30 seconds pass.
    for (int block = 0; block < 20000 || (!both_heard() && std::chrono::steady_clock::now() < deadline); ++block) {
        // A new counter for each block covers only the process call.
        vantrel::test::AllocationCounter counter;
        container.process(in, out, 64);
        allocations += counter.count();
        frees += counter.freeCount();
        const float gain = output[0] / input[0];
        // Exact comparison: the block counts only if every sample equals gain times input for a
        // single gain of 1 or 2, so a block made partly by each submodel fails.
        bool uniform = gain == 1.0f || gain == 2.0f;
        for (int i = 1; i < 64 && uniform; ++i)
            uniform = output[i] == gain * input[i];
        mixed_blocks += uniform ? 0 : 1;
        (gain == 1.0f ? blocks_at_one : blocks_at_two) += uniform ? 1 : 0;
    }
    stop.store(true);
    switcher.join();
    EXPECT_EQ(mixed_blocks, 0);
    // The allocation checks run only where counting is available; the mixing and both-gains checks
    // always run.
    if (vantrel::test::allocationCountingAvailable()) {
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);
    }
    EXPECT_GT(blocks_at_one, 0);
    EXPECT_GT(blocks_at_two, 0);
}

}  // namespace
}  // namespace nam::container
