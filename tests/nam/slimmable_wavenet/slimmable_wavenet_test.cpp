// Checks the slimmable WaveNet: every allowed size against a generic WaveNet built from weights
// sliced here from the block layout, its size choice, breakpoints, checks, staging and the
// hand-over to the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <csignal>
#include <nlohmann/json.hpp>
#include <pthread.h>
#include <thread>
#include <stdexcept>
#include <vector>

#include "nam/loading/loader.h"
#include "nam/slimmable_wavenet/channel_slicing.h"
#include "nam/slimmable_wavenet/slimmable_wavenet.h"
#include "tests/nam/support/block_runner.h"
#include "tests/nam/support/wavenet_model_builder.h"
#include "tests/support/allocation_counter.h"

namespace nam::slimmable_wavenet {
namespace {

using vantrel::test::LayerArraySpec;
using vantrel::test::WaveNetSpec;

// One weight block: rows × columns × taps weights in that nesting, then one bias per row when bias
// is set.
struct WeightBlock {
    int rows, columns, taps;
    bool bias;
};

// The weight blocks of a model in file order, read off its description.
std::vector<WeightBlock> block_layout(const WaveNetSpec& shape)
{
    std::vector<WeightBlock> blocks;
    for (const LayerArraySpec& a : shape.arrays) {
        // The rows of a layer's convolution use the bottleneck width, which is the channel count
        // when there is no bottleneck.
        const int b = a.bottleneck_or_channels();
        // Input rechannel block: channels rows reading input_size columns, one tap, no bias.
        blocks.push_back({a.channels, a.input_size, 1, false});
        for (int l = 0; l < a.layer_count(); ++l) {
            // A gated layer's convolution and condition blocks have twice the rows, one half for
            // each gate input.
            const int g = a.is_gated(l) ? 2 : 1;
            blocks.push_back({g * b, a.channels, a.kernel_sizes[l], true});
            blocks.push_back({g * b, a.condition_size, 1, false});
            if (a.layer1x1_active)
                blocks.push_back({a.channels, b, 1, true});
            if (a.head1x1_active)
                blocks.push_back({a.head1x1_out_channels, b, 1, true});
            // Rows of each FiLM position in the kFilm order; a shifted FiLM has twice the rows, a
            // scale and a shift for each.
            const int film_rows[] = {a.channels, g * b, a.condition_size, g * b,
                                     g * b,      b,     a.channels,       a.head1x1_out_channels};
            for (int f = 0; f < vantrel::test::kFilmPositionCount; ++f)
                if (a.films[f].active)
                    blocks.push_back({film_rows[f] * (a.films[f].shift ? 2 : 1), a.condition_size, 1, true});
        }
        // The head block closes each array, after all its layers.
        blocks.push_back({a.head_size, a.head_input_rows(), a.head_kernel_size, a.head_bias});
    }
    return blocks;
}

// Keeps, block by block, the leading rows and columns the smaller description has room for.
std::vector<float> reference_slice(const WaveNetSpec& full, const WaveNetSpec& small, const std::vector<float>& weights)
{
    const auto wide = block_layout(full);
    const auto narrow = block_layout(small);
    std::vector<float> kept;
    std::size_t at = 0;
    // Walks every weight of the wide layout in file order, advancing at over all of them, and
    // keeps only those whose row and column fit the narrow block; e.g. an 8×4 block with 2 taps
    // narrowed to 4×2 keeps 4 × 2 × 2 = 16 of its 64 weights. Both layouts must have the same
    // blocks in the same order, which holds when small comes from narrowed(full, ...).
    for (std::size_t i = 0; i < wide.size(); ++i) {
        for (int r = 0; r < wide[i].rows; ++r)
            for (int c = 0; c < wide[i].columns; ++c)
                for (int k = 0; k < wide[i].taps; ++k, ++at)
                    if (r < narrow[i].rows && c < narrow[i].columns)
                        kept.push_back(weights[at]);
        // Biases follow their block's weights, and only the leading narrow rows of them are kept.
        if (wide[i].bias)
            for (int r = 0; r < wide[i].rows; ++r, ++at)
                if (r < narrow[i].rows)
                    kept.push_back(weights[at]);
    }
    // The single trailing head_scale is kept whole; at() throws if the weights ran out before it.
    kept.push_back(weights.at(at));  // head_scale
    return kept;
}

// Builds the description of the model of the given channel counts per array, so block_layout can
// be read off the narrow shape.
WaveNetSpec narrowed(WaveNetSpec shape, const std::vector<int>& channels)
{
    for (std::size_t p = 0; p < shape.arrays.size(); ++p) {
        LayerArraySpec& a = shape.arrays[p];
        // The bottleneck keeps its ratio to the channels, never below 1: 4 × 4 / 8 = 2 when 8
        // channels become 4.
        if (a.layer1x1_active && a.bottleneck > 0)
            a.bottleneck = std::max(1, a.bottleneck * channels[p] / a.channels);
        a.channels = channels[p];
        // Each array after the first reads the previous array's channels, and each array's
        // head_size is the next array's channel count, so both follow the slicing.
        if (p > 0)
            a.input_size = channels[p - 1];
        if (p + 1 < shape.arrays.size())
            a.head_size = channels[p + 1];
    }
    return shape;
}

// Two arrays: 8 gated channels with bottleneck 4, a shifted FiLM and a head 1x1, then 4 channels.
WaveNetSpec test_shape()
{
    WaveNetSpec shape;
    shape.arrays.push_back(vantrel::test::uniform_array(1, 1, 8, 4, {1, 2}, 3, "Tanh", "gated"));
    shape.arrays[0].bottleneck = 4;
    shape.arrays[0].head1x1_active = true;
    shape.arrays[0].head1x1_out_channels = 3;
    shape.arrays[0].films[vantrel::test::kConvPreFilm] = {true, true, 1};
    shape.arrays[0].films[vantrel::test::kActivationPostFilm] = {true, false, 1};
    shape.arrays.push_back(vantrel::test::uniform_array(8, 1, 4, 1, {1, 4}, 2));
    return shape;
}

nlohmann::json slimmable_file(const WaveNetSpec& shape, const std::vector<float>& weights,
                              const std::vector<nlohmann::json>& allowed)
{
    // The file carries a 48000 rate so the loaded model and the generic references agree on it.
    nlohmann::json file = vantrel::test::model_file_json(shape, weights, 48000.0);
    for (std::size_t p = 0; p < allowed.size(); ++p) {
        nlohmann::json slimmable = {{"method", "slice_channels_uniform"}};
        // A null entry gives that array the slicing method without an allowed_channels list.
        if (!allowed[p].is_null())
            slimmable["kwargs"] = {{"allowed_channels", allowed[p]}};
        file["config"]["layers"][p]["slimmable"] = slimmable;
    }
    return file;
}

TEST(SlimmableWavenet, EverySizeMatchesAGenericWaveNetOfTheSlicedWeights)
{
    const WaveNetSpec shape = test_shape();
    const auto weights = vantrel::test::random_weights(vantrel::test::weight_count(shape), 3);
    auto model = load_model_from_json(slimmable_file(shape, weights, {{2, 4, 8}, nullptr}));
    auto* slim = dynamic_cast<SlimmableWavenet*>(model.get());
    ASSERT_NE(slim, nullptr);
    model->Reset(48000.0, 64);
    const auto input = vantrel::test::random_signal(1, 400, 9);

    for (double size : {0.0, 0.3, 0.4, 0.6, 1.0}) {
        // The expected counts: the first array's {2, 4, 8} splits at thirds; the second, with no
        // list, is expected to go 1 to 4 as size × 4 + 1 capped at 4, e.g. 0.3 gives 2 and 0.6
        // gives 3.
        const std::vector<int> channels {size < 1.0 / 3   ? 2
                                         : size < 2.0 / 3 ? 4
                                                          : 8,
                                         std::min(4, static_cast<int>(size * 4) + 1)};
        // The size is chosen before processing; the new channels are read back only after
        // process_in_blocks has run blocks.
        slim->SetSlimmableSize(size);
        const WaveNetSpec small = narrowed(shape, channels);
        // The generic reference is a plain WaveNet loaded from the narrowed shape and the weights
        // reference_slice kept.
        auto generic = load_model_from_json(
            vantrel::test::model_file_json(small, reference_slice(shape, small, weights), 48000.0));
        generic->Reset(48000.0, 64);
        // Both start from reset, prewarmed histories; the first block swaps the staged model in.
        const auto expected = vantrel::test::process_in_blocks(*generic, input, {64, 17});
        const auto actual = vantrel::test::process_in_blocks(*model, input, {64, 17});
        // The size is printed with any failure so a mismatch names the size that caused it.
        EXPECT_EQ(slim->GetCurrentChannels(), channels) << size;
        for (std::size_t t = 0; t < 400; ++t)
            ASSERT_NEAR(actual[0][t], expected[0][t], 1e-5) << "size " << size << " t " << t;
    }
}

TEST(SlimmableWavenet, SizeChoiceAndBreakpoints)
{
    WaveNetSpec shape;
    shape.arrays.push_back(vantrel::test::uniform_array(1, 1, 16, 1, {1}, 2));
    auto model = load_model_from_json(
        slimmable_file(shape, vantrel::test::random_weights(vantrel::test::weight_count(shape), 1), {{4, 8, 16}}));
    auto& slim = dynamic_cast<SlimmableWavenet&>(*model);
    // Three allowed sizes split [0, 1] into thirds, so the breakpoints lie at 1/3 and 2/3.
    EXPECT_EQ(slim.GetSlimmableBreakpoints(), (std::vector<double> {1.0 / 3, 2.0 / 3}));
    model->Reset(48000.0, 8);
    const float silence[8] = {};
    float out[8];
    const float* in[] = {silence};
    float* outs[] = {out};
    const struct {
        double value;
        int channels;
    } cases[] = {{0.2, 4}, {0.5, 8}, {0.99, 16}, {1.0, 16}, {-0.5, 4}};
    for (const auto& c : cases) {
        slim.SetSlimmableSize(c.value);
        // One block is processed so the chosen size is in force before GetCurrentChannels is read.
        model->process(in, outs, 8);
        EXPECT_EQ(slim.GetCurrentChannels(), std::vector<int> {c.channels}) << c.value;
    }

    WaveNetSpec two;
    two.arrays.push_back(vantrel::test::uniform_array(1, 1, 4, 4, {1}, 2));
    two.arrays.push_back(vantrel::test::uniform_array(4, 1, 4, 1, {1}, 2));
    // One array with two allowed sizes and one with no list; the test expects their combined
    // breakpoints at quarters.
    auto two_arrays = load_model_from_json(
        slimmable_file(two, vantrel::test::random_weights(vantrel::test::weight_count(two), 1), {{2, 4}, nullptr}));
    EXPECT_EQ(dynamic_cast<SlimmableModel&>(*two_arrays).GetSlimmableBreakpoints(),
              (std::vector<double> {0.25, 0.5, 0.75}));
}

TEST(SlimmableWavenet, ChecksAllowedListsAndUnsupportedShapes)
{
    WaveNetSpec shape;
    shape.arrays.push_back(vantrel::test::uniform_array(1, 1, 16, 1, {1}, 2));
    const auto weights = vantrel::test::random_weights(vantrel::test::weight_count(shape), 1);
    auto errorOf = [&](const nlohmann::json& file) -> std::string {
        try {
            load_model_from_json(file);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    };
    // Allowed lists must ascend.
    EXPECT_EQ(errorOf(slimmable_file(shape, weights, {{8, 4, 16}})),
              "SlimmableWavenet: allowed_channels must be sorted ascending");
    // A list that stops short of the array's 16 channels is refused.
    EXPECT_EQ(errorOf(slimmable_file(shape, weights, {{4, 8}})),
              "SlimmableWavenet: last allowed_channels entry must equal the full channel count for that array");

    // Shapes that cannot be sliced are refused when loading, not when a size is chosen.
    WaveNetSpec grouped = shape;
    // Input groups are refused only when a slimmer size is listed; the line below shows the full
    // size alone loading.
    grouped.arrays[0].groups_input = 2;
    const auto grouped_weights = vantrel::test::random_weights(vantrel::test::weight_count(grouped), 2);
    EXPECT_EQ(errorOf(slimmable_file(grouped, grouped_weights, {{8, 16}})),
              "SlimmableWavenet: groups_input > 1 not supported");
    EXPECT_EQ(errorOf(slimmable_file(grouped, grouped_weights, {{16}})), "") << "only the full size: nothing to slice";
}

TEST(SlimmableWavenet, AllowedChannelsMustBeWholeNumbersOfChannels)
{
    WaveNetSpec shape;
    shape.arrays.push_back(vantrel::test::uniform_array(1, 1, 16, 1, {1}, 2));
    const auto weights = vantrel::test::random_weights(vantrel::test::weight_count(shape), 1);
    // Catches std::exception, not only runtime_error, so any failure while reading the list
    // becomes the returned text.
    const auto errorOf = [&](const nlohmann::json& allowed) -> std::string {
        try {
            load_model_from_json(slimmable_file(shape, weights, {allowed}));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(no error)";
    };
    // Too large, zero, negative, fractional and hugely negative entries are each refused, and the
    // message quotes the entry as the JSON prints it.
    for (const nlohmann::json& entry :
         {nlohmann::json(1e300), nlohmann::json(0), nlohmann::json(-3), nlohmann::json(2.5), nlohmann::json(-1e300)})
        EXPECT_EQ(errorOf({entry, 16}),
                  "SlimmableWavenet: layer array 0: allowed_channels must be a whole number from 1 to 16, not " +
                      entry.dump());
    // 4.0 is accepted: a float holding a whole number counts as one.
    EXPECT_EQ(errorOf({4.0, 16}), "(no error)");
}

// Per-channel PReLU slopes are sliced with their channels: the narrow model keeps the leading ones.
TEST(SlimmableWavenet, PerChannelSlopesAreSlicedWithTheirChannels)
{
    WaveNetSpec shape;
    // Four PReLU slopes, one per channel of the 4-channel array.
    shape.arrays.push_back(vantrel::test::uniform_array(1, 1, 4, 1, {1, 2}, 2, "PReLU:0.1,0.2,0.3,0.4"));
    const auto weights = vantrel::test::random_weights(vantrel::test::weight_count(shape), 4);
    auto model = load_model_from_json(slimmable_file(shape, weights, {{3, 4}}));
    auto& slim = dynamic_cast<SlimmableWavenet&>(*model);
    model->Reset(48000.0, 32);
    // Size 0 picks the smallest allowed count, 3, so the reference below keeps the first three
    // slopes.
    slim.SetSlimmableSize(0.0);
    const WaveNetSpec small = [&] {
        WaveNetSpec narrow;
        narrow.arrays.push_back(vantrel::test::uniform_array(1, 1, 3, 1, {1, 2}, 2, "PReLU:0.1,0.2,0.3"));
        return narrow;
    }();
    auto generic =
        load_model_from_json(vantrel::test::model_file_json(small, reference_slice(shape, small, weights), 48000.0));
    generic->Reset(48000.0, 32);
    const auto input = vantrel::test::random_signal(1, 200, 5);
    const auto expected = vantrel::test::process_in_blocks(*generic, input, {32, 7});
    const auto actual = vantrel::test::process_in_blocks(*model, input, {32, 7});
    EXPECT_EQ(slim.GetCurrentChannels(), std::vector<int> {3});
    for (std::size_t t = 0; t < 200; ++t)
        ASSERT_NEAR(actual[0][t], expected[0][t], 1e-5) << t;
}

TEST(SlimmableWavenet, SlicedBottleneckKeepsItsRatio)
{
    wavenet::LayerArrayParams array;
    array.channels = 16;
    array.bottleneck = 8;
    array.layer1x1.active = true;
    // 16 channels with bottleneck 8 sliced to 4 keep the half ratio: 8 × 4 / 16 = 2; sliced to 1,
    // 8 × 1 / 16 = 0 is raised to 1.
    EXPECT_EQ(slice_params({array}, {4})[0].bottleneck, 2);
    EXPECT_EQ(slice_params({array}, {1})[0].bottleneck, 1);
    // Without layer1x1 the expected bottleneck is the sliced channel count itself, 4.
    array.layer1x1.active = false;
    EXPECT_EQ(slice_params({array}, {4})[0].bottleneck, 4);
}

TEST(SlimmableWavenet, SwappingInAStagedModelAllocatesNothing)
{
    // Without allocation counting this test has nothing to measure and is skipped.
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    const WaveNetSpec shape = test_shape();
    auto model = load_model_from_json(slimmable_file(
        shape, vantrel::test::random_weights(vantrel::test::weight_count(shape), 4), {{2, 4, 8}, nullptr}));
    model->Reset(48000.0, 64);
    auto& slim = dynamic_cast<SlimmableWavenet&>(*model);
    const auto input = vantrel::test::random_signal(1, 64, 2);
    std::vector<float> output(64);
    const float* in[] = {input[0].data()};
    float* out[] = {output.data()};
    for (double size : {0.1, 0.9, 0.5}) {
        // SetSlimmableSize runs before the counter exists, so building the new model is not
        // counted.
        slim.SetSlimmableSize(size);
        vantrel::test::AllocationCounter counter;
        // Two blocks per size: the first swaps the staged model in, the second runs on it; neither
        // may allocate or free.
        model->process(in, out, 64);
        model->process(in, out, 64);
        EXPECT_EQ(counter.count(), 0u) << size;
        EXPECT_EQ(counter.freeCount(), 0u) << size;
    }
}

// Compares only a's length of b, so b must be at least as long as a.
bool nearly_equal(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-5f)
            return false;
    return true;
}

// Sizes chosen on another thread while blocks are processed: every block is what a model of the
// size in force alone makes of it.
TEST(SlimmableWavenet, ResizingWhileAnotherThreadProcesses)
{
    const WaveNetSpec shape = test_shape();
    const nlohmann::json file = slimmable_file(
        shape, vantrel::test::random_weights(vantrel::test::weight_count(shape), 5), {{2, 4, 8}, nullptr});
    const double sizes[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    const auto input = vantrel::test::random_signal(1, 64, 6);
    const float* in[] = {input[0].data()};

    // The same block again and again through each size alone: a new size starts from a reset
    // history, and as the receptive field is shorter than a block, every later block repeats the
    // second one.
    struct SizeOutputs {
        std::vector<float> first, repeated;
    };
    std::map<std::vector<int>, SizeOutputs> by_size;
    for (double size : sizes) {
        // A fresh model per size, so each reference starts from a reset history as a newly
        // swapped-in size does.
        auto reference = load_model_from_json(file);
        reference->Reset(48000.0, 64);
        auto& slim = dynamic_cast<SlimmableWavenet&>(*reference);
        slim.SetSlimmableSize(size);
        std::vector<std::vector<float>> blocks(3, std::vector<float>(64));
        for (auto& block : blocks) {
            float* out[] = {block.data()};
            reference->process(in, out, 64);
        }
        // Blocks 1 and 2 must agree for the repeated output to stand for every later block.
        ASSERT_EQ(blocks[1], blocks[2]) << "size " << size;
        // Keyed by the channels the model reports, which is what the threaded loop below looks up.
        by_size[slim.GetCurrentChannels()] = {blocks[0], blocks[1]};
    }

    auto model = load_model_from_json(file);
    model->Reset(48000.0, 64);
    auto& slim = dynamic_cast<SlimmableWavenet&>(*model);
    std::atomic<bool> stop {false};
    std::atomic<int> resizes {0};
    // Cycles through the five sizes as fast as it can, counting each call in resizes.
    std::thread resizer([&] {
        for (int i = 0; !stop.load(); ++i, ++resizes)
            slim.SetSlimmableSize(sizes[i % 5]);
    });
    std::vector<float> output(64);
    float* out[] = {output.data()};
    int blocks = 0, mismatched = 0;
    std::set<std::vector<int>> heard;
    // Until several sizes have been heard, however late the resizing thread gets to run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto enough = [&] {
        // Runs at least 3000 blocks and 20 resizes, then stops once three sizes are heard or after
        // 30 seconds, so a starved resizer cannot hang the test.
        return blocks >= 3000 && resizes.load() >= 20 &&
               (heard.size() >= 3 || std::chrono::steady_clock::now() > deadline);
    };
    while (!enough()) {
        model->process(in, out, 64);
        ++blocks;
        // The channels are read after the block, taken as the size that block was processed at.
        const auto in_force = by_size.find(slim.GetCurrentChannels());
        if (in_force == by_size.end()) {
            ++mismatched;
            continue;
        }
        heard.insert(in_force->first);
        // A block must match either the first block of its size, if the size had just been swapped
        // in, or the repeated block; anything else counts as mismatched.
        if (!nearly_equal(output, in_force->second.first) && !nearly_equal(output, in_force->second.repeated))
            ++mismatched;
    }
    stop.store(true);
    resizer.join();
    EXPECT_EQ(mismatched, 0) << "of " << blocks << " blocks";
    EXPECT_GE(heard.size(), 3u) << "sizes heard";
}

// SIGUSR1 stops the resizing thread wherever it finds it, in its handler, until SIGUSR2 (held
// back until then) wakes it with resizer_released set.
std::atomic<bool> resizer_held {false};
// Set by the test before it sends SIGUSR2, so a wake-up without it leaves the resizer held.
std::atomic<bool> resizer_released {false};

// Runs on the resizer thread: it marks itself held, then waits with every signal blocked but
// SIGUSR2, leaving the thread stopped wherever SIGUSR1 found it.
void hold_resizer(int)
{
    const int interrupted_errno = errno;  // sigsuspend sets it; the stopped code may be reading it
    resizer_held.store(true);
    sigset_t wake_only;
    sigfillset(&wake_only);
    sigdelset(&wake_only, SIGUSR2);
    // Loops because sigsuspend returns after any handled SIGUSR2, and only resizer_released ends
    // the hold.
    while (!resizer_released.load())
        sigsuspend(&wake_only);
    resizer_held.store(false);
    errno = interrupted_errno;
}

// An empty handler so that SIGUSR2 ends sigsuspend instead of taking its default action, which
// ends the process.
void wake_resizer(int) { }

// A thread that sizes the model may be preempted anywhere, even halfway through handing a model
// over; the audio thread must still finish its block without waiting for that thread to run.
TEST(SlimmableWavenet, AudioThreadNeverWaitsForAStoppedResizer)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer delivers signals only at its own calls, not wherever a thread is";
#endif
    using namespace std::chrono_literals;
    const WaveNetSpec shape = test_shape();
    auto model = load_model_from_json(slimmable_file(
        shape, vantrel::test::random_weights(vantrel::test::weight_count(shape), 7), {{2, 4, 8}, nullptr}));
    model->Reset(48000.0, 64);
    auto& slim = dynamic_cast<SlimmableWavenet&>(*model);

    // hold blocks SIGUSR2 while it runs, so a wake cannot be handled before sigsuspend unblocks
    // it; sigsuspend swaps in its own mask while it waits.
    struct sigaction hold {
    }, wake {}, previousHold {}, previousWake {};
    hold.sa_handler = hold_resizer;
    sigemptyset(&hold.sa_mask);
    sigaddset(&hold.sa_mask, SIGUSR2);
    wake.sa_handler = wake_resizer;
    sigemptyset(&wake.sa_mask);
    // The previous handlers are kept so they can be put back at the end.
    ASSERT_EQ(sigaction(SIGUSR1, &hold, &previousHold), 0);
    ASSERT_EQ(sigaction(SIGUSR2, &wake, &previousWake), 0);

    std::atomic<bool> stop {false};
    // Choosing the size already playing builds nothing, so the resizer spends its time handing over.
    std::thread resizer([&] {
        // Keeps calling SetSlimmableSize so that SIGUSR1 is likely to land inside it.
        while (!stop.load())
            slim.SetSlimmableSize(1.0);
    });
    // The audio thread runs one block per request and allocates nothing while waiting for one.
    std::atomic<int> requested {0}, finished {0};
    std::thread audio([&] {
        const auto input = vantrel::test::random_signal(1, 64, 8);
        std::vector<float> output(64);
        const float* in[] = {input[0].data()};
        float* out[] = {output.data()};
        // Processes block n only once requested reaches n, then publishes it in finished; it
        // yields while waiting and returns once stop is set.
        for (int block = 1;; ++block) {
            while (requested.load() < block) {
                if (stop.load())
                    return;
                std::this_thread::yield();
            }
            model->process(in, out, 64);
            finished.store(block);
        }
    });
    // Polls the condition, yielding, until it holds or the limit passes, and returns its final
    // value.
    const auto wait_for = [](const auto& condition, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return condition();
    };

    int blocked = 0;
    // Up to 150 tries, stopping at the first block that waited.
    for (int attempt = 1; attempt <= 150 && blocked == 0; ++attempt) {
        resizer_released.store(false);
        // Stops the resizer wherever it is, then waits up to 5 seconds for the handler to report
        // it held.
        pthread_kill(resizer.native_handle(), SIGUSR1);
        const bool held = wait_for([] { return resizer_held.load(); }, 5s);
        requested.store(attempt);
        // Only a block requested while the resizer is held counts: if it is not done within 2
        // seconds, the audio thread waited on the stopped thread.
        if (held && !wait_for([&] { return finished.load() == attempt; }, 2s))
            ++blocked;
        // released is set before SIGUSR2 is sent, so the handler's loop sees it when sigsuspend
        // returns.
        resizer_released.store(true);
        pthread_kill(resizer.native_handle(), SIGUSR2);
        // Both threads must be moving again before the next try; otherwise the later tries would
        // measure nothing.
        if (!held || !wait_for([&] { return finished.load() == attempt && !resizer_held.load(); }, 5s)) {
            ADD_FAILURE() << "the resizer or the audio thread never got going again";
            break;
        }
    }
    // Frees the resizer in case the loop broke off while it was held, so stop can be seen and join
    // returns.
    resizer_released.store(true);
    pthread_kill(resizer.native_handle(), SIGUSR2);
    stop.store(true);
    resizer.join();
    audio.join();
    // Puts back the handlers that were in place before the test.
    sigaction(SIGUSR1, &previousHold, nullptr);
    sigaction(SIGUSR2, &previousWake, nullptr);
    EXPECT_EQ(blocked, 0) << "a block waited for the stopped resizer";
}

}  // namespace
}  // namespace nam::slimmable_wavenet
