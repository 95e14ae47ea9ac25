/*
 * Runs the eight-channel A2 layer and head loops with AVX-512, where each register holds one
 * channel over 16 consecutive frames. Layer frames go 32 at a time in two groups, then a masked
 * 16-frame tail, with each weight broadcast as a scalar. The loops write only the caller's
 * head-sum, layer-input and output rows and only read the histories.
 */
#include "nam/a2/a2_layer_avx512.h"

#include <immintrin.h>

namespace nam::wavenet {
namespace {

constexpr int kChannels = 8;
constexpr int kWidth = 16;
constexpr int kGroups = 2;  // 16-frame groups in flight: 16 sums, each weight broadcast serves two

// Lane mask for the first frames frames: 5 gives 0x1F, and 16 or more gives all lanes. Callers
// pass at least 1.
__mmask16 frames_avx512(int frames)
{
    return frames >= kWidth ? __mmask16(0xFFFF) : __mmask16((1u << frames) - 1u);
}

template <int K, int Groups>
inline void layer_frames_avx512(const A2WideLayerWeights& w, const float* const* taps, long history_stride,
                                const float* x, A2PlanarRows head_sum, A2PlanarRows layer_input, int t,
                                const __mmask16 (&lanes)[Groups])
{
    __m512 acc[kChannels][Groups];
    __m512 input[Groups];
    // Masked-off lanes load as zero and are not accessed, so the tail neither reads nor writes
    // past num_frames.
    for (int g = 0; g < Groups; ++g)
        input[g] = _mm512_maskz_loadu_ps(lanes[g], x + t + g * kWidth);
    for (int j = 0; j < kChannels; ++j)
        for (int g = 0; g < Groups; ++g)
            acc[j][g] = _mm512_fmadd_ps(_mm512_set1_ps(w.mixin[j]), input[g], _mm512_set1_ps(w.conv_bias[j]));
    for (int k = 0; k < K; ++k)
        for (int i = 0; i < kChannels; ++i) {
            const float* row = taps[k] + i * history_stride + t;
            __m512 source[Groups];
            for (int g = 0; g < Groups; ++g)
                source[g] = _mm512_maskz_loadu_ps(lanes[g], row + g * kWidth);
            const float* column = w.conv + (k * kChannels + i) * kChannels;
            for (int j = 0; j < kChannels; ++j) {
                const __m512 weight = _mm512_set1_ps(column[j]);
                for (int g = 0; g < Groups; ++g)
                    acc[j][g] = _mm512_fmadd_ps(weight, source[g], acc[j][g]);
            }
        }
    const __m512 slope = _mm512_set1_ps(0.01f);
    for (int j = 0; j < kChannels; ++j)
        for (int g = 0; g < Groups; ++g) {
            const __mmask16 positive = _mm512_cmp_ps_mask(acc[j][g], _mm512_setzero_ps(), _CMP_GT_OQ);
            // The blend takes its second operand where the mask is set: positive lanes keep acc,
            // the rest take acc × 0.01.
            acc[j][g] = _mm512_mask_blend_ps(positive, _mm512_mul_ps(acc[j][g], slope), acc[j][g]);
            float* head = head_sum.first + j * head_sum.stride + t + g * kWidth;
            _mm512_mask_storeu_ps(head, lanes[g], _mm512_add_ps(_mm512_maskz_loadu_ps(lanes[g], head), acc[j][g]));
        }
    // This starts only once every channel holds Z, since each output channel needs all eight.
    // layer_input can be updated in place because the taps read the history copy written before
    // this call.
    for (int j = 0; j < kChannels; ++j) {
        float* row = layer_input.first + j * layer_input.stride + t;
        const __m512 bias = _mm512_set1_ps(w.out_bias[j]);
        for (int g = 0; g < Groups; ++g) {
            __m512 sum = _mm512_add_ps(_mm512_maskz_loadu_ps(lanes[g], row + g * kWidth), bias);
            for (int i = 0; i < kChannels; ++i)
                sum = _mm512_fmadd_ps(_mm512_set1_ps(w.out[i * kChannels + j]), acc[i][g], sum);
            _mm512_mask_storeu_ps(row + g * kWidth, lanes[g], sum);
        }
    }
}

template <int K>
void layer_avx512(const A2WideLayerWeights& w, const float* const* taps, long history_stride, const float* x,
                  A2PlanarRows head_sum, A2PlanarRows layer_input, int num_frames)
{
    int t = 0;
    // Example: 70 frames run two 32-frame steps, then one 16-frame step masked to 6 frames (0x3F).
    for (; t + kGroups * kWidth <= num_frames; t += kGroups * kWidth) {
        const __mmask16 lanes[kGroups] = {0xFFFF, 0xFFFF};
        layer_frames_avx512<K, kGroups>(w, taps, history_stride, x, head_sum, layer_input, t, lanes);
    }
    for (; t < num_frames; t += kWidth) {
        const __mmask16 lanes[1] = {frames_avx512(num_frames - t)};
        layer_frames_avx512<K, 1>(w, taps, history_stride, x, head_sum, layer_input, t, lanes);
    }
}

}  // namespace

void a2_layer_avx512(const A2WideLayerWeights& weights, int kernel_size, const float* const* taps, long history_stride,
                     const float* x, A2PlanarRows head_sum, A2PlanarRows layer_input, int num_frames)
{
    // Any kernel size other than 6 runs the 15-tap loop.
    if (kernel_size == 6)
        layer_avx512<6>(weights, taps, history_stride, x, head_sum, layer_input, num_frames);
    else
        layer_avx512<15>(weights, taps, history_stride, x, head_sum, layer_input, num_frames);
}

void a2_head_avx512(const float* weights, float bias, float scale, const float* const* taps, long history_stride,
                    float* y, int num_frames)
{
    constexpr int kTaps = 16;
    // Each 16-frame step sums 16 taps × 8 channels; bias seeds only the first sum, so it is added
    // once before the scale.
    for (int t = 0; t < num_frames; t += kWidth) {
        const __mmask16 lanes = frames_avx512(num_frames - t);
        // Two sums halve the chain each result waits on.
        __m512 sum[2] = {_mm512_set1_ps(bias), _mm512_setzero_ps()};
        for (int j = 0; j < kTaps; ++j)
            for (int i = 0; i < kChannels; ++i)
                sum[i & 1] =
                    _mm512_fmadd_ps(_mm512_set1_ps(weights[j * kChannels + i]),
                                    _mm512_maskz_loadu_ps(lanes, taps[j] + i * history_stride + t), sum[i & 1]);
        _mm512_mask_storeu_ps(y + t, lanes, _mm512_mul_ps(_mm512_set1_ps(scale), _mm512_add_ps(sum[0], sum[1])));
    }
}

}  // namespace nam::wavenet
