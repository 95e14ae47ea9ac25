// The processor's multiply-add ceiling at the engine kernels' sizes: a plain
// product out = W x over blocks of frames, every sum in a register, with AVX2
// and with AVX-512. GFLOP/s counts 2 flops per multiply-add, as the model
// benchmarks do, so their figures read as a fraction of these.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "nam/kernels/wide_kernels.h"

namespace {

typedef float FloatX8 __attribute__((vector_size(32)));
typedef float FloatX16 __attribute__((vector_size(64)));

constexpr int kFrames = 96;  // a multiple of every block below

// out(:, t) = W x(:, t) for Rows x Rows weights, column-major, Block frames at a time.
template <class Vec, int Rows, int Block>
__attribute__((always_inline)) inline void product(const float* weights, const float* x, float* out)
{
    constexpr int kWidth = sizeof(Vec) / sizeof(float);
    constexpr int V = Rows / kWidth;
    for (int t = 0; t < kFrames; t += Block) {
        Vec acc[Block][V];
        for (int b = 0; b < Block; ++b)
            for (int v = 0; v < V; ++v)
                acc[b][v] = Vec {};
        for (int i = 0; i < Rows; ++i) {
            Vec w[V];
            for (int v = 0; v < V; ++v)
                w[v] = *reinterpret_cast<const Vec*>(weights + i * Rows + v * kWidth);
            for (int b = 0; b < Block; ++b) {
                const float s = x[(t + b) * Rows + i];
                for (int v = 0; v < V; ++v)
                    acc[b][v] += w[v] * s;
            }
        }
        for (int b = 0; b < Block; ++b)
            for (int v = 0; v < V; ++v)
                std::memcpy(out + (t + b) * Rows + v * kWidth, &acc[b][v], sizeof(Vec));
    }
}

using Product = void (*)(const float*, const float*, float*);

void product_avx2_8(const float* w, const float* x, float* out)
{
    product<FloatX8, 8, 8>(w, x, out);
}
void product_avx2_16(const float* w, const float* x, float* out)
{
    product<FloatX8, 16, 6>(w, x, out);
}
void product_avx2_32(const float* w, const float* x, float* out)
{
    product<FloatX8, 32, 2>(w, x, out);
}
// Eight rows fill half a 512-bit register, so the AVX-512 product for them runs planar: a row of
// frames per channel, 16 frames per register, every weight a broadcast scalar (as the A2 model).
__attribute__((target("avx512f,avx512vl"))) void product_avx512_8(const float* w, const float* x, float* out)
{
    constexpr int kRows = 8;
    constexpr int kGroups = 2;  // 32 frames at a time: 16 sums
    for (int t = 0; t < kFrames; t += 16 * kGroups) {
        FloatX16 acc[kRows][kGroups] = {};
        for (int i = 0; i < kRows; ++i) {
            FloatX16 source[kGroups];
            for (int g = 0; g < kGroups; ++g)
                std::memcpy(&source[g], x + i * kFrames + t + 16 * g, sizeof(FloatX16));
            for (int r = 0; r < kRows; ++r)
                for (int g = 0; g < kGroups; ++g)
                    acc[r][g] += w[i * kRows + r] * source[g];
        }
        for (int r = 0; r < kRows; ++r)
            for (int g = 0; g < kGroups; ++g)
                std::memcpy(out + r * kFrames + t + 16 * g, &acc[r][g], sizeof(FloatX16));
    }
}
__attribute__((target("avx512f,avx512vl"))) void product_avx512_16(const float* w, const float* x, float* out)
{
    product<FloatX16, 16, 16>(w, x, out);
}
__attribute__((target("avx512f,avx512vl"))) void product_avx512_32(const float* w, const float* x, float* out)
{
    product<FloatX16, 32, 8>(w, x, out);
}

void BM_Ceiling(benchmark::State& state, Product run, int rows, bool wide)
{
    if (wide && !nam::wide_kernels::cpu_supports()) {
        state.SkipWithError("no AVX-512 on this processor");
        return;
    }
    // Whole cache lines, so the weight columns load as aligned vectors.
    struct alignas(64) CacheLine {
        float values[16];
    };
    std::vector<CacheLine> weight_lines(static_cast<std::size_t>(rows) * rows / 16);
    for (auto& line : weight_lines)
        for (float& value : line.values)
            value = 0.01f;
    const float* weights = weight_lines.front().values;
    std::vector<float> x(static_cast<std::size_t>(rows) * kFrames, 0.5f);
    std::vector<float> out(x.size());
    for (auto _ : state) {
        run(weights, x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["GFLOPs"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 2.0 * rows * rows * kFrames * 1e-9, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Ceiling, avx2_8, &product_avx2_8, 8, false);
BENCHMARK_CAPTURE(BM_Ceiling, avx2_16, &product_avx2_16, 16, false);
BENCHMARK_CAPTURE(BM_Ceiling, avx2_32, &product_avx2_32, 32, false);
BENCHMARK_CAPTURE(BM_Ceiling, avx512_8, &product_avx512_8, 8, true);
BENCHMARK_CAPTURE(BM_Ceiling, avx512_16, &product_avx512_16, 16, true);
BENCHMARK_CAPTURE(BM_Ceiling, avx512_32, &product_avx512_32, 32, true);

}  // namespace
