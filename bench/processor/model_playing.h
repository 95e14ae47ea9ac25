#pragma once
// What every processor benchmark shares: a steady guitar-level input (a low note, an overtone and
// some upper content), playing a model on it block by block, and the real-time factor
// ("x_realtime": seconds of audio processed per second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "nam/model/dsp.h"

namespace vantrel::bench {

inline std::vector<float> guitarLikeSignal(int frames)
{
    std::vector<float> signal(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        signal[static_cast<size_t>(i)] =
            0.3f * std::sin(0.0144f * i) + 0.1f * std::sin(0.051f * i) + 0.02f * std::sin(0.31f * i);
    return signal;
}

inline void reportRealTime(benchmark::State& state, int blockSize, double sampleRate)
{
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * blockSize / sampleRate,
                                                      benchmark::Counter::kIsRate);
}

// Blocks of state.range(0) frames through a model reset for the rate.
inline void playModel(benchmark::State& state, nam::DSP& model, double sampleRate)
{
    const int blockSize = static_cast<int>(state.range(0));
    model.Reset(sampleRate, blockSize);
    std::vector<float> input = guitarLikeSignal(blockSize), output(static_cast<size_t>(blockSize));
    const float* in = input.data();
    float* out = output.data();
    for (auto _ : state) {
        model.process(&in, &out, blockSize);
        benchmark::DoNotOptimize(out);
    }
    reportRealTime(state, blockSize, sampleRate);
}

}  // namespace vantrel::bench
