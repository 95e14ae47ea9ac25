// Real-time cost of playing the standard WaveNet, captured at 48 kHz, on a 44.1 kHz device: the
// model run directly at the device rate, and the model run at its own rate between the
// converters (which also makes it compute 48 000 samples for every 44 100). "x_realtime" is
// seconds of audio processed per second. For a fair ratio on a busy machine, run both
// interleaved: --benchmark_enable_random_interleaving=true --benchmark_repetitions=10.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/processor/guitar_like_signal.h"
#include "nam/loading/loader.h"
#include "processor/rate_matched_model.h"

namespace {

constexpr double deviceRate = 44100.0;
constexpr double captureRate = 48000.0;
const char* const modelPath = VANTREL_TEST_DATA_DIR "/wavenet-standard.nam";

using vantrel::bench::guitarLikeSignal;

void play(benchmark::State& state, std::unique_ptr<nam::DSP> model)
{
    const int blockSize = static_cast<int>(state.range(0));
    model->Reset(deviceRate, blockSize);
    std::vector<float> input = guitarLikeSignal(blockSize), output(static_cast<size_t>(blockSize));
    const float* in = input.data();
    float* out = output.data();
    for (auto _ : state) {
        model->process(&in, &out, blockSize);
        benchmark::DoNotOptimize(out);
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * blockSize / deviceRate,
                                                      benchmark::Counter::kIsRate);
}

// The file declares no rate; the benchmark declares 48 kHz by building it as the loader would.
std::unique_ptr<nam::DSP> capturedAt48kHz()
{
    nam::ModelData data;
    nam::load_model(modelPath, data);
    data.expected_sample_rate = captureRate;
    return nam::build_model(data);
}

void ModelAtDeviceRate(benchmark::State& state)
{
    play(state, capturedAt48kHz());
}

void ModelMatchedToItsRate(benchmark::State& state)
{
    play(state, std::make_unique<RateMatchedModel>(capturedAt48kHz()));
}

}  // namespace

BENCHMARK(ModelAtDeviceRate)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelMatchedToItsRate)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
