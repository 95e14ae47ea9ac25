// Cost of the convolution blocks at the sizes of a typical WaveNet layer, per block of frames,
// with the kernels the processor allows (baseline:0) and forced to AVX2 (baseline:1).
#include "nam/layers/conv.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/nam/kernel_choice.h"

namespace {

// Gives every run the same weights. Values repeat every 997 entries and lie in [-0.5, 0.496]; e.g.
// index 998 gives 998 % 997 = 1, so 0.001 - 0.5 = -0.499.
std::vector<float> weights_for(long count)
{
    std::vector<float> weights(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = 0.001f * static_cast<float>(i % 997) - 0.5f;
    return weights;
}

// Arguments: channels, frames per block, baseline kernels forced.
void Conv1DKernel3(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    // Created before the layer is built, so the layer is set up with baseline kernels when
    // range(2) is 1. The destructor allows the wide kernels again when the function returns.
    const vantrel::bench::KernelChoice kernels(state.range(2) == 1);
    nam::Conv1D conv;
    // Sized as channels*channels*3 + channels; e.g. 16 channels gives 16*16*3 + 16 = 784 values
    // for set_size_and_weights_ to read through the iterator.
    auto weights = weights_for(static_cast<long>(channels) * channels * 3 + channels);
    auto it = weights.begin();
    conv.set_size_and_weights_(channels, channels, 3, 8, true, 1, it);
    // Sets the buffers for one block before timing starts, matching the frames later passed to
    // Process and GetOutput.
    conv.SetMaxBufferSize(frames);
    const Eigen::MatrixXf input = Eigen::MatrixXf::Random(channels, frames);
    for (auto _ : state) {
        conv.Process(input, frames);
        // Passing the output pointer to DoNotOptimize keeps the compiler from discarding the
        // convolution as unused work.
        benchmark::DoNotOptimize(conv.GetOutput(frames).data());
    }
    // Counting frames as items makes the reported rate frames per second.
    state.SetItemsProcessed(state.iterations() * frames);
}

void Conv1x1Mixer(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    const vantrel::bench::KernelChoice kernels(state.range(2) == 1);
    nam::Conv1x1 conv(channels, channels, true);
    // Takes the count from the layer itself rather than deriving it here as Conv1DKernel3 does.
    auto weights = weights_for(conv.get_num_weights());
    auto it = weights.begin();
    conv.set_weights_(it);
    conv.SetMaxBufferSize(frames);
    const Eigen::MatrixXf input = Eigen::MatrixXf::Random(channels, frames);
    for (auto _ : state) {
        conv.process_(input, frames);
        benchmark::DoNotOptimize(conv.GetOutput(frames).data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void GatedTanhSigmoid(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    nam::GatingActivation gating(nam::activations::get_activation("Tanh"), nam::activations::get_activation("Sigmoid"),
                                 channels);
    const Eigen::MatrixXf source = Eigen::MatrixXf::Random(2 * channels, frames);
    // z is refilled from source with timing paused, so each timed apply starts from the same
    // 2*channels rows and the copy is not counted.
    Eigen::MatrixXf z = source;
    for (auto _ : state) {
        state.PauseTiming();
        z = source;
        state.ResumeTiming();
        gating.apply(z, frames);
        benchmark::DoNotOptimize(z.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

// Each of the two grids gives 2 channel counts times 2 baseline settings, so there are 8 cases:
// small layers at 64 frames and larger ones at 512.
BENCHMARK(Conv1DKernel3)
    ->ArgNames({"channels", "frames", "baseline"})
    ->ArgsProduct({{8, 16}, {64}, {0, 1}})
    ->ArgsProduct({{16, 32}, {512}, {0, 1}});
BENCHMARK(Conv1x1Mixer)
    ->ArgNames({"channels", "frames", "baseline"})
    ->ArgsProduct({{8, 16}, {64}, {0, 1}})
    ->ArgsProduct({{16, 32}, {512}, {0, 1}});
// No baseline argument here, so the gating always runs with the kernels the processor allows.
BENCHMARK(GatedTanhSigmoid)->Args({16, 64})->Args({16, 512});
