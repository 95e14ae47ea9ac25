// Real-time factor of the ConvNet at 48 kHz: 16 channels, 8 dilations, batch norm, Tanh;
// with the kernels the processor allows (baseline:0) and forced to AVX2 (baseline:1).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/nam/kernel_choice.h"
#include "bench/nam/mono_model_runner.h"
#include "nam/convnet/convnet.h"

namespace {

void BM_ConvNet(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const int channels = 16;
    const std::vector<int> dilations {1, 2, 4, 8, 16, 32, 64, 128};
    long count = 0;
    for (std::size_t i = 0; i < dilations.size(); ++i)
        count += 2L * (i == 0 ? 1 : channels) * channels + 4L * channels + 1;
    // Adds channels + 1 = 17 more, for a total of 4153 weights.
    count += channels + 1;
    // Fixed seed, and the same generator later draws the runner's input noise, so weights and
    // input repeat from run to run.
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> distribution(0.05f, 0.3f);
    std::vector<float> weights(static_cast<std::size_t>(count));
    for (float& weight : weights)
        weight = distribution(generator);
    // Declared after the weights but before the model is built, which is where the kernel choice
    // matters.
    const vantrel::bench::KernelChoice kernels(state.range(1) == 1);
    nam::convnet::ConvNet model(1, 1, channels, dilations, true,
                                nam::activations::ActivationConfig::simple(nam::activations::ActivationType::Tanh),
                                weights, 48000.0);
    model.Reset(48000.0, block);
    vantrel::bench::run_mono_model(state, model, block, generator);
}

BENCHMARK(BM_ConvNet)->ArgNames({"block", "baseline"})->ArgsProduct({{64, 512}, {0, 1}});

}  // namespace
