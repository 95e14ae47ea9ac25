#pragma once
// Runs a prepared one-in, one-out model over a fixed block of noise for a benchmark and
// reports the real-time factor: seconds of 48 kHz audio per second of CPU time.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "nam/model/dsp.h"

namespace vantrel::bench {

inline void run_mono_model(benchmark::State& state, nam::DSP& model, int block, std::mt19937& generator)
{
    std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
    std::vector<float> input(block), output(block);
    for (float& sample : input)
        sample = distribution(generator);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    for (auto _ : state) {
        model.process(in, out, block);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["real_time_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / 48000.0, benchmark::Counter::kIsRate);
}

}  // namespace vantrel::bench
