// Real-time factor of the LSTM at 48 kHz: seconds of audio processed per second of CPU time,
// with the kernels the processor allows (baseline:0) and forced to AVX2 (baseline:1).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/nam/kernel_choice.h"
#include "bench/nam/mono_model_runner.h"
#include "nam/lstm/lstm.h"

namespace {

void BM_LSTM(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    const int hidden = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> distribution(-0.3f, 0.3f);
    std::vector<float> weights(nam::lstm::lstm_weight_count(layers, 1, hidden, 1));
    for (float& weight : weights)
        weight = distribution(generator);
    const vantrel::bench::KernelChoice kernels(state.range(3) == 1);
    nam::lstm::LSTM model(1, 1, layers, 1, hidden, weights, 48000.0);
    model.Reset(48000.0, block);
    vantrel::bench::run_mono_model(state, model, block, generator);
}

// {layers, hidden size, block size, baseline kernels forced}
BENCHMARK(BM_LSTM)
    ->ArgNames({"layers", "hidden", "block", "baseline"})
    ->ArgsProduct({{1}, {16, 24, 32}, {64, 512}, {0, 1}})
    ->ArgsProduct({{2}, {16}, {64, 512}, {0, 1}});

}  // namespace
