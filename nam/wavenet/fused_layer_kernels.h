#pragma once
// The inner loops of the fused WaveNet layer, written once and compiled once
// per instruction set (fused_layer.cpp for AVX2, fused_layer_avx512.cpp for
// AVX-512). Every template takes the instruction-set tag, so the two copies
// never share a symbol. Only raw pointers cross this interface: no Eigen or
// standard-library code is instantiated in the wide translation unit.
// Columns are frames of padded_rows floats; padding rows hold zero weights.
// Audio thread: the kernels allocate nothing.
#include <cstring>

#include "nam/kernels/exp_polynomial.h"

namespace nam::wavenet::fused_kernels {

typedef float FloatX4 __attribute__((vector_size(16)));
typedef float FloatX8 __attribute__((vector_size(32)));
typedef float FloatX16 __attribute__((vector_size(64)));

// Weights in the order the kernels read them, padded_rows floats per column
// (the convolution's and the mixin's: accumulated_rows of them; a gate's second
// half starts at padded_rows).
struct LayerWeights {
    const float* conv;  // [(tap * channels + input) * accumulated rows + output]
    const float* mixin;  // [input * accumulated rows + output]
    const float* out;  // [input * padded_rows + output]
    const float* conv_bias;  // accumulated rows
    const float* out_bias;  // padded_rows
    // kTanhFiLM only: per map, condition_size columns of weights then the bias column;
    // a FiLM that is absent is the identity (scale bias 1, everything else 0).
    const float* film;  // [(map * (condition_size + 1) + input) * padded_rows + output]
    int channels;
    int condition_size;
    int kernel_size;
};

// The activation the convolution kernel applies in registers before storing z;
// with kSeparate the caller applies it to z afterwards. kTanhSigmoidGate is a
// gated layer's: the convolution computes twice the rows, and z keeps
// tanh(top) * sigmoid(bottom). kTanhFiLM is tanh between two affine maps whose
// scale and shift rows come from the condition frame (FiLM before and after the
// activation): z = tanh(z a + b) c + d.
enum class InlineActivation { kSeparate, kTanh, kTanhSigmoidGate, kTanhFiLM };

// The kTanhFiLM maps, in the order applied: scale and shift before, scale and shift after.
constexpr int kFilmMaps = 4;

// The rows the convolution accumulates for rows kept in z.
constexpr int accumulated_rows(int rows, InlineActivation activation)
{
    return activation == InlineActivation::kTanhSigmoidGate ? 2 * rows : rows;
}

struct Kernels {
    // z(:, t) = bias + sum over taps k of W_k taps[k](:, t) + mixin condition(:, t), then the
    // inline activation.
    void (*convolve)(const LayerWeights& weights, const float* const* taps, const float* condition,
                     long condition_stride, float* z, int num_frames);
    // out(:, t) = residual(:, t) + W1 z(:, t) + b1; head(:, t) += z(:, t) unless head is null.
    void (*mix)(const LayerWeights& weights, const float* residual, const float* z, float* out, float* head,
                int num_frames);
};

// Null members when the row count has no kernel. Each is defined in its
// instruction set's own translation unit.
Kernels avx2_kernels(int padded_rows, InlineActivation activation);
Kernels avx512_kernels(int padded_rows, InlineActivation activation);

namespace detail {

template <class Isa, class Vec> inline Vec load(const float* p)
{
    Vec v;
    std::memcpy(&v, p, sizeof(Vec));
    return v;
}

template <class Isa, class Vec> inline void store(float* p, const Vec& v)
{
    std::memcpy(p, &v, sizeof(Vec));
}

template <class Isa, class Vec> inline Vec splat(float value)
{
    return Vec {} + value;
}

// The same rational approximation, clamp and small-argument shortcut as the
// vectorised tanh of the baseline path, so both paths agree to rounding.
// Always inlined: in the unity build GCC called it out of line from the frame
// loop, spilling every accumulator around the call.
template <class Isa, class Vec> [[gnu::always_inline]] inline Vec rational_tanh(Vec a)
{
    const Vec clamp = splat<Isa, Vec>(7.99881172180175781f);
    Vec x = a < clamp ? a : clamp;
    x = x > -clamp ? x : -clamp;
    const Vec tiny = splat<Isa, Vec>(0.0004f);
    const auto is_tiny = (a < tiny) & (a > -tiny);
    const Vec x2 = x * x;
    Vec p = x2 * splat<Isa, Vec>(-2.76076847742355e-16f) + splat<Isa, Vec>(2.00018790482477e-13f);
    p = x2 * p + splat<Isa, Vec>(-8.60467152213735e-11f);
    p = x2 * p + splat<Isa, Vec>(5.12229709037114e-08f);
    p = x2 * p + splat<Isa, Vec>(1.48572235717979e-05f);
    p = x2 * p + splat<Isa, Vec>(6.37261928875436e-04f);
    p = x2 * p + splat<Isa, Vec>(4.89352455891786e-03f);
    p = x * p;
    Vec q = x2 * splat<Isa, Vec>(1.19825839466702e-06f) + splat<Isa, Vec>(1.18534705686654e-04f);
    q = x2 * q + splat<Isa, Vec>(2.26843463243900e-03f);
    q = x2 * q + splat<Isa, Vec>(4.89352518554385e-03f);
    return is_tiny ? x : p / q;
}

// 1 / (e^-x + 1) with the engine's exp: the reduction and polynomial of the
// scalar exp in vector_math.h, so both paths agree to rounding. Always inlined,
// as rational_tanh.
template <class Isa, class Vec> [[gnu::always_inline]] inline Vec sigmoid(Vec a)
{
    using namespace exp_polynomial;
    using Ints = decltype(a < a);
    Vec x = -a;
    x = x > splat<Isa, Vec>(kHighestInput) ? splat<Isa, Vec>(kHighestInput) : x;
    x = x < splat<Isa, Vec>(kLowestInput) ? splat<Isa, Vec>(kLowestInput) : x;
    const Vec k = (x * kInverseLn2 + kRoundingShift) - kRoundingShift;
    Vec r = k * -kLn2High + x;
    r = k * -kLn2Low + r;
    Vec p = splat<Isa, Vec>(kCoefficient7);
    p = p * r + kCoefficient6;
    p = p * r + kCoefficient5;
    p = p * r + kCoefficient4;
    p = p * r + kCoefficient3;
    p = p * r + kCoefficient2;
    p = p * (r * r) + r + 1.0f;
    // NaN stays NaN through p; k must be a number for the conversion.
    const Vec whole_k = k == k ? k : Vec {};
    const Ints exponent_bits = (__builtin_convertvector(whole_k, Ints) + 127) << 23;
    Vec scale;
    std::memcpy(&scale, &exponent_bits, sizeof(Vec));
    return 1.0f / (p * scale + 1.0f);
}

// acc[b] += W src(:, b) for Block frames; W has `inputs` columns of V vectors
// (P floats), src frames are `stride` floats apart.
template <class Isa, class Vec, int V, int Block>
inline void accumulate(Vec (&acc)[Block][V], const float* weights, int inputs, const float* src, long stride)
{
    constexpr int kWidth = sizeof(Vec) / sizeof(float);
    for (int i = 0; i < inputs; ++i) {
        Vec w[V];
        for (int v = 0; v < V; ++v)
            w[v] = load<Isa, Vec>(weights + (i * V + v) * kWidth);
        for (int b = 0; b < Block; ++b) {
            const float s = src[b * stride + i];
            for (int v = 0; v < V; ++v)
                acc[b][v] += w[v] * s;
        }
    }
}

template <class Isa, class Vec, int P, int Block, InlineActivation Activation>
inline void convolve_frames(const LayerWeights& w, const float* const* taps, const float* condition,
                            long condition_stride, float* z, int t)
{
    constexpr int kWidth = sizeof(Vec) / sizeof(float);
    constexpr int V = P / kWidth;
    constexpr int R = accumulated_rows(P, Activation);
    constexpr int VA = R / kWidth;
    Vec acc[Block][VA];
    for (int v = 0; v < VA; ++v) {
        const Vec bias = load<Isa, Vec>(w.conv_bias + v * kWidth);
        for (int b = 0; b < Block; ++b)
            acc[b][v] = bias;
    }
    for (int k = 0; k < w.kernel_size; ++k)
        accumulate<Isa, Vec, VA, Block>(acc, w.conv + static_cast<long>(k) * w.channels * R, w.channels,
                                        taps[k] + static_cast<long>(t) * P, P);
    accumulate<Isa, Vec, VA, Block>(acc, w.mixin, w.condition_size, condition + t * condition_stride,
                                    condition_stride);
    for (int b = 0; b < Block; ++b)
        for (int v = 0; v < V; ++v) {
            Vec value = acc[b][v];
            if constexpr (Activation == InlineActivation::kTanh)
                value = rational_tanh<Isa, Vec>(value);
            if constexpr (Activation == InlineActivation::kTanhSigmoidGate)
                value = rational_tanh<Isa, Vec>(value) * sigmoid<Isa, Vec>(acc[b][v + V]);
            if constexpr (Activation == InlineActivation::kTanhFiLM) {
                // Condition rows outside, the four maps inside: the maps stay in registers.
                const float* c = condition + (t + b) * condition_stride;
                const float* f = w.film + v * kWidth;
                const long map_stride = static_cast<long>(w.condition_size + 1) * P;
                Vec maps[kFilmMaps];
                for (int m = 0; m < kFilmMaps; ++m)
                    maps[m] = load<Isa, Vec>(f + m * map_stride + static_cast<long>(w.condition_size) * P);
                for (int i = 0; i < w.condition_size; ++i)
                    for (int m = 0; m < kFilmMaps; ++m)
                        maps[m] += load<Isa, Vec>(f + m * map_stride + static_cast<long>(i) * P) * c[i];
                value = rational_tanh<Isa, Vec>(value * maps[0] + maps[1]) * maps[2] + maps[3];
            }
            store<Isa, Vec>(z + static_cast<long>(t + b) * P + v * kWidth, value);
        }
}

template <class Isa, class Vec, int P, int Block>
inline void mix_frames(const LayerWeights& w, const float* residual, const float* z, float* out, float* head, int t)
{
    constexpr int kWidth = sizeof(Vec) / sizeof(float);
    constexpr int V = P / kWidth;
    Vec acc[Block][V];
    for (int v = 0; v < V; ++v) {
        const Vec bias = load<Isa, Vec>(w.out_bias + v * kWidth);
        for (int b = 0; b < Block; ++b)
            acc[b][v] = bias + load<Isa, Vec>(residual + static_cast<long>(t + b) * P + v * kWidth);
    }
    accumulate<Isa, Vec, V, Block>(acc, w.out, w.channels, z + static_cast<long>(t) * P, P);
    for (int b = 0; b < Block; ++b)
        for (int v = 0; v < V; ++v)
            store<Isa, Vec>(out + static_cast<long>(t + b) * P + v * kWidth, acc[b][v]);
    if (!head)
        return;
    for (int b = 0; b < Block; ++b)
        for (int v = 0; v < V; ++v) {
            float* h = head + static_cast<long>(t + b) * P + v * kWidth;
            store<Isa, Vec>(h, load<Isa, Vec>(h) + load<Isa, Vec>(z + static_cast<long>(t + b) * P + v * kWidth));
        }
}

// Block frames share each weight load: enough accumulators to hide the
// multiply-add latency, few enough to stay in registers. The last frames go in
// fours, then one by one; each frame's sums come out the same either way.
template <class Isa, class Vec, int P, int Block, InlineActivation Activation>
void convolve(const LayerWeights& w, const float* const* taps, const float* condition, long condition_stride, float* z,
              int num_frames)
{
    int t = 0;
    for (; t + Block <= num_frames; t += Block)
        convolve_frames<Isa, Vec, P, Block, Activation>(w, taps, condition, condition_stride, z, t);
    for (; t + 4 <= num_frames; t += 4)
        convolve_frames<Isa, Vec, P, 4, Activation>(w, taps, condition, condition_stride, z, t);
    for (; t < num_frames; ++t)
        convolve_frames<Isa, Vec, P, 1, Activation>(w, taps, condition, condition_stride, z, t);
}

template <class Isa, class Vec, int P, int Block>
void mix(const LayerWeights& w, const float* residual, const float* z, float* out, float* head, int num_frames)
{
    int t = 0;
    for (; t + Block <= num_frames; t += Block)
        mix_frames<Isa, Vec, P, Block>(w, residual, z, out, head, t);
    for (; t + 4 <= num_frames; t += 4)
        mix_frames<Isa, Vec, P, 4>(w, residual, z, out, head, t);
    for (; t < num_frames; ++t)
        mix_frames<Isa, Vec, P, 1>(w, residual, z, out, head, t);
}

template <class Isa, class Vec, int P, int Block> Kernels make_kernels(InlineActivation activation)
{
    switch (activation) {
    case InlineActivation::kTanh:
        return {&convolve<Isa, Vec, P, Block, InlineActivation::kTanh>, &mix<Isa, Vec, P, Block>};
    case InlineActivation::kTanhFiLM:
        return {&convolve<Isa, Vec, P, Block, InlineActivation::kTanhFiLM>, &mix<Isa, Vec, P, Block>};
    case InlineActivation::kSeparate:
        return {&convolve<Isa, Vec, P, Block, InlineActivation::kSeparate>, &mix<Isa, Vec, P, Block>};
    case InlineActivation::kTanhSigmoidGate:
        break;
    }
    return {};
}

// A gate accumulates twice the rows, so fewer frames fit the registers than
// the plain kernel of the same rows takes: GateBlock frames per weight load.
template <class Isa, class Vec, int P, int Block, int GateBlock>
Kernels make_kernels_with_gate(InlineActivation activation)
{
    if (activation == InlineActivation::kTanhSigmoidGate)
        return {&convolve<Isa, Vec, P, GateBlock, InlineActivation::kTanhSigmoidGate>, &mix<Isa, Vec, P, Block>};
    return make_kernels<Isa, Vec, P, Block>(activation);
}

}  // namespace detail
}  // namespace nam::wavenet::fused_kernels
