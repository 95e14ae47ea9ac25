// Real-time cost of the chain at 48 kHz with the standard WaveNet user model: the model on its
// own, processBlock with every stage off, processBlock with gate, EQ and an 8192-tap cabinet;
// the same chain around a one-tap model (the cost of everything but the model); and the
// cabinet stage alone, fast against a direct dot product. "x_realtime" is seconds of audio
// processed per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "bench/processor/model_playing.h"
#include "nam/loading/loader.h"
#include "processor/ir_convolver.h"
#include "processor/parameter_table.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/support/audio_files.h"

namespace {

constexpr double sampleRate = 48000.0;
// The macro must expand to a string literal so adjacent-literal concatenation builds the path at
// compile time.
const char* const modelPath = VANTREL_TEST_DATA_DIR "/wavenet-standard.nam";

using vantrel::bench::guitarLikeSignal;
using vantrel::bench::reportRealTime;

std::vector<float> cabinet(int taps)
{
    // Fixed seed, so every call returns the same impulse.
    std::mt19937 generator(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> impulse(static_cast<size_t>(taps));
    for (int i = 0; i < taps; ++i)
        impulse[static_cast<size_t>(i)] = noise(generator) * std::exp(-static_cast<float>(i) / 1500.0f) * 0.1f;
    return impulse;
}

void ModelAlone(benchmark::State& state)
{
    // The loaded model is a temporary of this full expression, so it lives until playModel
    // returns.
    vantrel::bench::playModel(state, *nam::load_model(modelPath), sampleRate);
}

void processBlock(benchmark::State& state, bool stagesOn, bool wavenet)
{
    const int blockSize = static_cast<int>(state.range(0));
    // createTempFile supplies a fresh path, which is then made a directory holding the generated
    // model and cabinet files.
    const juce::File folder = juce::File::createTempFile("vantrel-bench");
    folder.createDirectory();
    const juce::File oneTapModel = folder.getChildFile("one-tap.nam");
    // A Linear model with one tap of weight 1.0 and no bias outputs its input unchanged. The chain
    // around it then costs almost nothing for the model.
    oneTapModel.replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
        "config": {"receptive_field": 1, "bias": false}, "weights": [1.0]})");
    const juce::File cabinetFile = folder.getChildFile("cabinet.wav");
    vantrel::test::writeWav(cabinetFile, {cabinet(8192)}, sampleRate);

    ZelvoNAMAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    // Converts a value in the parameter's own units to its 0..1 range before setting it; e.g.
    // treble 4.0 is passed as 4.0, not as a fraction. The tone values are set whatever stagesOn
    // is.
    const auto set = [&](const char* id, float value) {
        auto* parameter = processor.getParameterTree()->getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    };
    set(ParameterIds::noiseGateActive, stagesOn ? 1.0f : 0.0f);
    set(ParameterIds::eqActive, stagesOn ? 1.0f : 0.0f);
    set(ParameterIds::irActive, stagesOn ? 1.0f : 0.0f);
    set(ParameterIds::bass, 3.0f);
    set(ParameterIds::middle, -2.0f);
    set(ParameterIds::treble, 4.0f);
    set(ParameterIds::input, 2.0f);
    // Model and IR are only requested here; waitForPendingLoads then blocks for up to 60 seconds
    // until both are in place.
    processor.setRequestedModelFile(wavenet ? juce::String(modelPath) : oneTapModel.getFullPathName());
    processor.setRequestedIRFile(cabinetFile.getFullPathName());
    // A timeout or a model error marks the case as skipped with a message instead of timing a
    // chain without its model.
    if (!processor.waitForPendingLoads(std::chrono::seconds(60)) || processor.getModelError().isNotEmpty()) {
        state.SkipWithError("model did not load");
        return;
    }

    const std::vector<float> signal = guitarLikeSignal(blockSize);
    // Stereo buffer. processBlock writes into it, so the mono signal is copied back to both
    // channels on every iteration.
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state) {
        // The copies sit inside the timed loop, so their cost is part of every result here.
        buffer.copyFrom(0, 0, signal.data(), blockSize);
        buffer.copyFrom(1, 0, signal.data(), blockSize);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportRealTime(state, blockSize, sampleRate);
    // Runs after the counters are set, removing both generated files with the folder.
    folder.deleteRecursively();
}

void ProcessBlockStagesOff(benchmark::State& state)
{
    processBlock(state, false, true);
}
void ProcessBlockFullChain(benchmark::State& state)
{
    processBlock(state, true, true);
}
void ChainAroundOneTapModel(benchmark::State& state)
{
    // Full chain around the identity model. Compared with ProcessBlockFullChain, it separates the
    // model's cost from the rest.
    processBlock(state, true, false);
}

void CabinetFast(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    // Same 8192-tap impulse as the chain's cabinet file, at 48 kHz on one channel.
    IRConvolver convolver(cabinet(8192), sampleRate, sampleRate, 1, blockSize);
    std::vector<float> signal = guitarLikeSignal(blockSize);
    // process takes an array of channel pointers, so &input is a one-channel array.
    float* input = signal.data();
    for (auto _ : state)
        benchmark::DoNotOptimize(convolver.process(&input, 1, blockSize));
    reportRealTime(state, blockSize, sampleRate);
}

// The straightforward form: an 8192-tap dot product over a history for every sample.
void CabinetDirect(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    std::vector<float> reversedTaps = cabinet(8192);
    // Reversing the taps turns the convolution into a forward dot product of each window with the
    // taps.
    std::reverse(reversedTaps.begin(), reversedTaps.end());
    const size_t taps = reversedTaps.size();
    // taps - 1 past samples followed by the current block; e.g. 8191 + 64 = 8255 floats for
    // 64-frame blocks.
    std::vector<float> history(taps - 1 + static_cast<size_t>(blockSize), 0.0f);
    std::vector<float> output(static_cast<size_t>(blockSize));
    const std::vector<float> signal = guitarLikeSignal(blockSize);
    for (auto _ : state) {
        // Moves the last taps - 1 samples to the front so each block continues from the previous
        // one; on the first iteration they are zeros.
        std::copy(history.end() - static_cast<long>(taps - 1), history.end(), history.begin());
        std::copy(signal.begin(), signal.end(), history.begin() + static_cast<long>(taps - 1));
        for (int i = 0; i < blockSize; ++i) {
            // output[i] sums reversedTaps[k]*history[i + k]; the last term, k = taps - 1, pairs
            // the original tap 0 with sample i of the current block.
            const float* window = history.data() + i;
            float sum = 0.0f;
            for (size_t k = 0; k < taps; ++k)
                sum += reversedTaps[k] * window[k];
            output[static_cast<size_t>(i)] = sum;
        }
        benchmark::DoNotOptimize(output.data());
    }
    reportRealTime(state, blockSize, sampleRate);
}

}  // namespace

// Each case runs at 64- and 256-frame blocks, reported in microseconds.
BENCHMARK(ModelAlone)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessBlockStagesOff)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessBlockFullChain)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainAroundOneTapModel)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(CabinetFast)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(CabinetDirect)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
