#include "nam/a2/a2_layer_avx512.h"

#include "nam/frame_pairs_avx512.h"

// GCC 12's own permute intrinsic passes an undefined register as the unused
// merge source and then warns about it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace nam::wavenet {
namespace {

using wide_kernels::column_twice_avx512;
using wide_kernels::frame_pair_avx512;
using wide_kernels::RowSpreadAvx512;
using wide_kernels::scalar_pair_avx512;

constexpr int kChannels = wide_kernels::kPairRows;
constexpr int kPairs = 8;  // frame pairs in flight: sixteen frames share each weight load

template <int K, int Pairs>
inline void layer_pairs_avx512(const A2WideLayerWeights& w, const RowSpreadAvx512& spread, const float* const* taps,
                               const float* x, float* head_sum, float* layer_input, int t, __mmask16 last_lanes)
{
    __m512 acc[Pairs];
    const __m512 bias = column_twice_avx512(w.conv_bias);
    const __m512 mixin = column_twice_avx512(w.mixin);
    __mmask16 lanes[Pairs];
    for (int p = 0; p < Pairs; ++p) {
        lanes[p] = p + 1 < Pairs ? __mmask16(0xFFFF) : last_lanes;
        acc[p] = _mm512_fmadd_ps(mixin, scalar_pair_avx512(x, 1, t + 2 * p, lanes[p] == 0xFFFF), bias);
    }
    for (int j = 0; j < K; ++j) {
        __m512 source[Pairs];
        for (int p = 0; p < Pairs; ++p)
            source[p] = frame_pair_avx512(taps[j], t + 2 * p, lanes[p]);
        for (int i = 0; i < kChannels; ++i) {
            const __m512 weight = column_twice_avx512(w.conv + (j * kChannels + i) * kChannels);
            for (int p = 0; p < Pairs; ++p)
                acc[p] = _mm512_fmadd_ps(weight, _mm512_permutexvar_ps(spread.index[i], source[p]), acc[p]);
        }
    }
    const __m512 out_bias = column_twice_avx512(w.out_bias);
    __m512 z[Pairs];
    for (int p = 0; p < Pairs; ++p) {
        const __mmask16 positive = _mm512_cmp_ps_mask(acc[p], _mm512_setzero_ps(), _CMP_GT_OQ);
        z[p] = _mm512_mask_blend_ps(positive, _mm512_mul_ps(acc[p], _mm512_set1_ps(0.01f)), acc[p]);
        float* h = head_sum + static_cast<long>(t + 2 * p) * kChannels;
        _mm512_mask_storeu_ps(h, lanes[p], _mm512_add_ps(frame_pair_avx512(head_sum, t + 2 * p, lanes[p]), z[p]));
        acc[p] = _mm512_add_ps(frame_pair_avx512(layer_input, t + 2 * p, lanes[p]), out_bias);
    }
    for (int i = 0; i < kChannels; ++i) {
        const __m512 weight = column_twice_avx512(w.out + i * kChannels);
        for (int p = 0; p < Pairs; ++p)
            acc[p] = _mm512_fmadd_ps(weight, _mm512_permutexvar_ps(spread.index[i], z[p]), acc[p]);
    }
    for (int p = 0; p < Pairs; ++p)
        _mm512_mask_storeu_ps(layer_input + static_cast<long>(t + 2 * p) * kChannels, lanes[p], acc[p]);
}

template <int K>
void layer_avx512(const A2WideLayerWeights& w, const float* const* taps, const float* x, float* head_sum,
                  float* layer_input, int num_frames)
{
    const RowSpreadAvx512 spread;
    int t = 0;
    for (; t + 2 * kPairs <= num_frames; t += 2 * kPairs)
        layer_pairs_avx512<K, kPairs>(w, spread, taps, x, head_sum, layer_input, t, 0xFFFF);
    for (; t + 2 <= num_frames; t += 2)
        layer_pairs_avx512<K, 1>(w, spread, taps, x, head_sum, layer_input, t, 0xFFFF);
    if (t < num_frames)
        layer_pairs_avx512<K, 1>(w, spread, taps, x, head_sum, layer_input, t, 0x00FF);
}

}  // namespace

void a2_layer_avx512(const A2WideLayerWeights& weights, int kernel_size, const float* const* taps, const float* x,
                     float* head_sum, float* layer_input, int num_frames)
{
    if (kernel_size == 6)
        layer_avx512<6>(weights, taps, x, head_sum, layer_input, num_frames);
    else
        layer_avx512<15>(weights, taps, x, head_sum, layer_input, num_frames);
}

}  // namespace nam::wavenet
