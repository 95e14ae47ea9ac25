// Per-element cost of the activations on a typical layer signal (16 channels x 512 frames).
#include "nam/layers/activations.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

Eigen::MatrixXf layer_signal()
{
    return Eigen::MatrixXf::Random(16, 512) * 3.0f;
}

void apply_activation(benchmark::State& state, const std::string& name)
{
    const auto activation = nam::activations::get_activation(name);
    // Applied again and again in place: every element path is branch-free, so
    // the values drifting does not change the cost.
    Eigen::MatrixXf signal = layer_signal();
    for (auto _ : state) {
        activation->apply(signal);
        benchmark::DoNotOptimize(signal.data());
    }
    state.SetItemsProcessed(state.iterations() * signal.size());
}

// The library's scalar tanh, for comparison with the vectorised "Tanh".
void ScalarLibraryTanh(benchmark::State& state)
{
    Eigen::MatrixXf signal = layer_signal();
    for (auto _ : state) {
        float* data = signal.data();
        for (Eigen::Index i = 0; i < signal.size(); ++i)
            data[i] = std::tanh(data[i]);
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * signal.size());
}

}  // namespace

BENCHMARK_CAPTURE(apply_activation, Tanh, std::string("Tanh"));
BENCHMARK_CAPTURE(apply_activation, Fasttanh, std::string("Fasttanh"));
BENCHMARK_CAPTURE(apply_activation, Sigmoid, std::string("Sigmoid"));
BENCHMARK_CAPTURE(apply_activation, SiLU, std::string("SiLU"));
BENCHMARK_CAPTURE(apply_activation, ReLU, std::string("ReLU"));
BENCHMARK_CAPTURE(apply_activation, Hardswish, std::string("Hardswish"));
BENCHMARK(ScalarLibraryTanh);
