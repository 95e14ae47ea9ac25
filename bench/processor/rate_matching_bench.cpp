// Real-time cost of playing the standard WaveNet, captured at 48 kHz, on a 44.1 kHz device: the
// model run directly at the device rate, and the model run at its own rate between the
// converters (which also makes it compute 48 000 samples for every 44 100). "x_realtime" is
// seconds of audio processed per second. For a fair ratio on a busy machine, run both
// interleaved: --benchmark_enable_random_interleaving=true --benchmark_repetitions=10.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/processor/model_playing.h"
#include "nam/loading/loader.h"
#include "processor/rate_matched_model.h"

namespace {

constexpr double deviceRate = 44100.0;
constexpr double captureRate = 48000.0;
const char* const modelPath = VANTREL_TEST_DATA_DIR "/wavenet-standard.nam";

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
    vantrel::bench::playModel(state, *capturedAt48kHz(), deviceRate);
}

void ModelMatchedToItsRate(benchmark::State& state)
{
    RateMatchedModel matched(capturedAt48kHz());
    vantrel::bench::playModel(state, matched, deviceRate);
}

}  // namespace

BENCHMARK(ModelAtDeviceRate)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelMatchedToItsRate)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
