// Real-time factor of the Linear model at 48 kHz, direct against partitioned convolution; the
// partitioned path also forced to the baseline (AVX2) spectral multiply-add (baseline:1).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/nam/kernel_choice.h"
#include "bench/nam/mono_model_runner.h"
#include "nam/linear/linear.h"

namespace {

void BM_Linear(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    // range(1) is cast straight to the enum; linear_cases passes 1 for direct and 2 for
    // partitioned.
    const auto implementation = static_cast<nam::linear::LinearImplementation>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
    std::vector<float> weights(taps);
    for (float& weight : weights)
        weight = distribution(generator);
    // Must exist while the model is built, so the partitioned path gets the baseline spectral
    // multiply-add when range(3) is 1.
    const vantrel::bench::KernelChoice kernels(state.range(3) == 1);
    nam::Linear model(1, 1, taps, false, weights, implementation, 48000.0);
    model.Reset(48000.0, block);
    vantrel::bench::run_mono_model(state, model, block, generator);
}

void linear_cases(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"taps", "impl", "block", "baseline"});
    // Tap counts put 1024 next to 1025 and include 48000 taps, one second at 48 kHz.
    for (int taps : {1024, 1025, 8192, 48000})
        for (int implementation : {1, 2})  // direct, partitioned
            for (int block : {64, 512}) {
                bench->Args({taps, implementation, block, 0});
                // Only the partitioned case gets a baseline:1 twin. That gives 2 direct plus 4
                // partitioned cases per tap count, 24 in all.
                if (implementation == 2)
                    bench->Args({taps, implementation, block, 1});
            }
}

BENCHMARK(BM_Linear)->Apply(linear_cases);

}  // namespace
