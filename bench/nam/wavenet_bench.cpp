// WaveNet speed: real-time factor (seconds of 48 kHz audio per CPU second) and
// GFLOP/s (2 flops per multiply-add of the layer formulas) per block size, with
// the kernels the processor allows (baseline:0) and forced to AVX2 (baseline:1).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/nam/kernel_choice.h"
#include "nam/loading/loader.h"
#include "nam/wavenet/config.h"
#include "tests/nam/support/wavenet_model_builder.h"

namespace {

using namespace vantrel::test;

// Used both to reset the model and to turn frames into seconds of audio for the rtf counter.
constexpr double kSampleRate = 48000.0;

// Multiply-adds per frame: every weight that multiplies a signal (biases and
// the output scale do not).
double multiply_adds(const WaveNetSpec& net)
{
    double n = 0.0;
    for (const auto& a : net.arrays) {
        const int b = a.bottleneck_or_channels();
        // Input rechannel: input_size*channels multiply-adds, once per array.
        n += a.input_size * a.channels;
        for (int l = 0; l < a.layer_count(); ++l) {
            const int g = a.is_gated(l) ? 2 : 1;
            // Dilated convolution: channels in, g*b rows out, kernel_sizes[l] taps, divided by the
            // input groups. E.g. 16 channels ungated with b = 16 and kernel 3 in one group gives
            // 16*1*16*3 = 768.
            n += static_cast<double>(a.channels) * g * b * a.kernel_sizes[l] / a.groups_input;
            // The condition mixin feeds the same g*b rows from condition_size inputs, divided by
            // its own groups.
            n += static_cast<double>(a.condition_size) * g * b / a.groups_input_mixin;
            if (a.layer1x1_active)
                n += static_cast<double>(b) * a.channels / a.layer1x1_groups;
            if (a.head1x1_active)
                n += static_cast<double>(b) * a.head1x1_out_channels / a.head1x1_groups;
            // Rows each FiLM position acts on, in the order of a.films. A shift doubles the
            // condition projection, and the trailing + film_rows[f] counts the per-row multiply.
            // E.g. condition_size 1, 16 rows, shift, one group: 1*16*2 + 16 = 48.
            const int film_rows[kFilmPositionCount] = {a.channels, g * b, a.condition_size, g * b,
                                                       g * b,      b,     a.channels,       a.head1x1_out_channels};
            for (int f = 0; f < kFilmPositionCount; ++f)
                if (a.films[f].active)
                    n += static_cast<double>(a.condition_size) * film_rows[f] * (a.films[f].shift ? 2 : 1) /
                             a.films[f].groups +
                         film_rows[f];
            n += b;  // head accumulation
        }
        // Array head: head_input_rows inputs to head_size outputs over head_kernel_size taps.
        n += static_cast<double>(a.head_input_rows()) * a.head_size * a.head_kernel_size;
    }
    if (net.head) {
        const auto& h = *net.head;
        for (std::size_t i = 0; i < h.kernel_sizes.size(); ++i) {
            // The first head layer reads the last array's head_size outputs and later ones read
            // h.channels; only the last writes out_channels.
            const int in = i == 0 ? net.arrays.back().head_size : h.channels;
            const int out = i + 1 == h.kernel_sizes.size() ? h.out_channels : h.channels;
            n += static_cast<double>(in) * out * h.kernel_sizes[i];
        }
    }
    // The condition network's multiply-adds per frame are counted by the same function and added
    // to the total.
    if (net.condition)
        n += multiply_adds(*net.condition->model);
    return n;
}

WaveNetSpec gated_with_condition()
{
    WaveNetSpec net;
    // One gated Tanh array with eight dilations doubling from 1 to 128, conditioned by a
    // three-dilation network.
    LayerArraySpec a = uniform_array(1, 2, 8, 1, {1, 2, 4, 8, 16, 32, 64, 128}, 3, "Tanh", "gated");
    net.arrays.push_back(a);
    WaveNetSpec condition;
    condition.arrays.push_back(uniform_array(1, 1, 4, 2, {1, 2, 4}, 3));
    // The condition carries its own weights, drawn separately from those BM_Routed draws for the
    // main net from weight_count(net).
    net.condition =
        ConditionSpec {std::make_shared<WaveNetSpec>(condition), random_weights(weight_count(condition), 2, 0.2f)};
    return net;
}

void run(benchmark::State& state, std::unique_ptr<nam::DSP> model, double flops_per_frame)
{
    const int block = static_cast<int>(state.range(0));
    // Reset with the block size before the input and the loop are set up, so the model expects
    // blocks of exactly this size.
    model->Reset(kSampleRate, block);
    std::vector<float> input(static_cast<std::size_t>(block)), output(static_cast<std::size_t>(block));
    for (int t = 0; t < block; ++t)
        input[t] = 0.3f * static_cast<float>((t * 7919) % 200 - 100) / 100.0f;
    const float* in = input.data();
    float* out = output.data();
    for (auto _ : state) {
        model->process(&in, &out, block);
        benchmark::DoNotOptimize(output.data());
        // ClobberMemory makes the compiler treat the written output as observed, so iterations
        // cannot be merged or dropped.
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * block;
    state.counters["rtf"] = benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
    // kIsRate divides by elapsed time, so frames*flops_per_frame*1e-9 becomes GFLOP/s. The callers
    // pass twice the multiply-adds as flops.
    state.counters["GFLOPs"] = benchmark::Counter(frames * flops_per_frame * 1e-9, benchmark::Counter::kIsRate);
}

void BM_Routed(benchmark::State& state, const WaveNetSpec& net)
{
    // The weights are drawn before KernelChoice; only model construction inside run needs it.
    const auto weights = random_weights(weight_count(net), 1, 0.2f);
    const vantrel::bench::KernelChoice kernels(state.range(1) == 1);
    // Builds through the JSON loader from a full model-file object, the same path a saved model
    // takes.
    run(state, nam::load_model_from_json(model_file_json(net, weights)), 2.0 * multiply_adds(net));
}

// The A2 files through the generic WaveNet, for comparison with the fast model.
void BM_A2Generic(benchmark::State& state, int channels)
{
    const WaveNetSpec net = a2_shape(channels);
    const auto weights = random_weights(weight_count(net), 1, 0.15f);
    const vantrel::bench::KernelChoice kernels(state.range(1) == 1);
    // Builds the generic WaveNet straight from the A2 config, bypassing the loader, with the same
    // weight draw BM_A2Fast uses.
    run(state,
        nam::wavenet::WaveNetConfig::from_json(a2_config_json(channels), kSampleRate).create(weights, kSampleRate),
        2.0 * multiply_adds(net));
}

void BM_A2Fast(benchmark::State& state, int channels)
{
    const WaveNetSpec net = a2_shape(channels);
    const auto weights = random_weights(weight_count(net), 1, 0.15f);
    nlohmann::json file = model_file_json(net, weights);
    // The model file keeps the a2_shape weights, but its config is swapped for the A2 config JSON
    // before loading.
    file["config"] = a2_config_json(channels);
    const vantrel::bench::KernelChoice kernels(state.range(1) == 1);
    run(state, nam::load_model_from_json(file), 2.0 * multiply_adds(net));
}

// Gives each registration 8 cases, four block sizes each with baseline 0 and 1, reported in
// microseconds.
#define WAVENET_BLOCKS                                                                                                 \
    ->ArgNames({"block", "baseline"})->ArgsProduct({{32, 64, 128, 512}, {0, 1}})->Unit(benchmark::kMicrosecond)

BENCHMARK_CAPTURE(BM_Routed, standard_16_8, standard_shape(16, 8)) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_Routed, standard_32_12, standard_shape(32, 12)) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_Routed, standard_8_4, standard_shape(8, 4)) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_Routed, standard_4_2, standard_shape(4, 2)) WAVENET_BLOCKS;
// Fast and generic A2 at each channel count are registered side by side, with identical shape and
// weights, so their rates can be compared.
BENCHMARK_CAPTURE(BM_A2Fast, a2_fast_8, 8) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_A2Generic, a2_generic_8, 8) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_A2Fast, a2_fast_3, 3) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_A2Generic, a2_generic_3, 3) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_Routed, gated_condition_dsp, gated_with_condition()) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_Routed, gated_16_8, gated_standard_shape(16, 8)) WAVENET_BLOCKS;
BENCHMARK_CAPTURE(BM_Routed, film_16_8, film_standard_shape(16, 8)) WAVENET_BLOCKS;

}  // namespace
