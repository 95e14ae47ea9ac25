// The fused layer's kernels for AVX-512: whole 16-float registers where the
// rows fill them, two frames per register for eight rows, and the 32
// registers for longer blocks of frames.
#include "nam/kernels/frame_pairs_avx512.h"
#include "nam/kernels/wide_kernels.h"
#include "nam/wavenet/fused_layer_kernels.h"

// GCC 12's own permute intrinsic passes an undefined register as the unused
// merge source and then warns about it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace nam::wavenet::fused_kernels {
namespace {

using wide_kernels::column_twice_avx512;
using wide_kernels::frame_pair_avx512;
using wide_kernels::RowSpreadAvx512;
using wide_kernels::scalar_pair_avx512;

// Each 512-bit register holds two consecutive frames of kRows rows; the stores below put frame
// t+2p and t+2p+1 at z + (t+2p) * kRows, one after the other.
constexpr int kRows = wide_kernels::kPairRows;
constexpr int kPairs = 8;  // frame pairs in flight: sixteen frames share each weight load

// Accumulates Pairs frame pairs starting at frame t: bias, then every tap and input channel, then
// the condition mixin, and finally the inline activation, before storing into z. Only the last
// pair uses last_lanes; every earlier pair is full.
template <int Pairs, InlineActivation Activation>
inline void convolve_pairs_avx512(const LayerWeights& w, const RowSpreadAvx512& spread, const float* const* taps,
                                  const float* condition, long condition_stride, float* z, int t, __mmask16 last_lanes)
{
    __mmask16 lanes[Pairs];
    __m512 acc[Pairs];
    // The bias column is loaded into both halves, so each accumulator starts at the bias for both
    // of its frames.
    const __m512 bias = column_twice_avx512(w.conv_bias);
    for (int p = 0; p < Pairs; ++p) {
        lanes[p] = p + 1 < Pairs ? __mmask16(0xFFFF) : last_lanes;
        acc[p] = bias;
    }
    // The source pairs are loaded once per tap and reused across all input channels. The permute
    // by spread.index[i] spreads input row i over its frame's half, so one fused multiply-add adds
    // weight column i times x[i] for both frames.
    for (int k = 0; k < w.kernel_size; ++k) {
        __m512 source[Pairs];
        for (int p = 0; p < Pairs; ++p)
            source[p] = frame_pair_avx512(taps[k], t + 2 * p, lanes[p]);
        for (int i = 0; i < w.channels; ++i) {
            const __m512 weight = column_twice_avx512(w.conv + (k * w.channels + i) * kRows);
            for (int p = 0; p < Pairs; ++p)
                acc[p] = _mm512_fmadd_ps(weight, _mm512_permutexvar_ps(spread.index[i], source[p]), acc[p]);
        }
    }
    // Condition rows are read with their own stride. The last argument is true only for a full
    // pair, which tells the loader the second frame exists.
    for (int i = 0; i < w.condition_size; ++i) {
        const __m512 weight = column_twice_avx512(w.mixin + i * kRows);
        for (int p = 0; p < Pairs; ++p)
            acc[p] = _mm512_fmadd_ps(
                weight, scalar_pair_avx512(condition + i, condition_stride, t + 2 * p, lanes[p] == 0xFFFF), acc[p]);
    }
    for (int p = 0; p < Pairs; ++p) {
        __m512 value = acc[p];
        // kSeparate leaves z as the raw sum, and the layer applies its activation afterwards. The
        // gate never reaches this function: eight gated rows go to detail::convolve.
        if constexpr (Activation == InlineActivation::kTanh)
            value = detail::rational_tanh<wide_kernels::Avx512, FloatX16>(value);
        if constexpr (Activation == InlineActivation::kTanhFiLM) {
            // Condition rows outside, the four maps inside: the maps stay in registers.
            const long map_stride = static_cast<long>(w.condition_size + 1) * kRows;
            // Maps 0 and 1 are the scale and shift before the tanh; maps 2 and 3 are the scale and
            // shift after it. Each map starts from its bias column (index condition_size).
            // Identity biases of 1 on maps 0 and 2 make an inactive FiLM a pass-through.
            __m512 maps[kFilmMaps];
            for (int m = 0; m < kFilmMaps; ++m)
                maps[m] = column_twice_avx512(w.film + m * map_stride + static_cast<long>(w.condition_size) * kRows);
            for (int i = 0; i < w.condition_size; ++i) {
                const __m512 c = scalar_pair_avx512(condition + i, condition_stride, t + 2 * p, lanes[p] == 0xFFFF);
                for (int m = 0; m < kFilmMaps; ++m)
                    maps[m] = _mm512_fmadd_ps(
                        column_twice_avx512(w.film + m * map_stride + static_cast<long>(i) * kRows), c, maps[m]);
            }
            value = detail::rational_tanh<wide_kernels::Avx512, FloatX16>(_mm512_fmadd_ps(value, maps[0], maps[1]));
            value = _mm512_fmadd_ps(value, maps[2], maps[3]);
        }
        // With mask 0x00FF only the first frame is written, so an odd tail never writes past
        // num_frames.
        _mm512_mask_storeu_ps(z + static_cast<long>(t + 2 * p) * kRows, lanes[p], value);
    }
}

// out = bias + residual + 1x1 mixer applied to the activated rows. If head is non-null, the
// activated rows are also added in place to head.
template <int Pairs>
inline void mix_pairs_avx512(const LayerWeights& w, const RowSpreadAvx512& spread, const float* residual,
                             const float* z, float* out, float* head, int t, __mmask16 last_lanes)
{
    __mmask16 lanes[Pairs];
    __m512 acc[Pairs];
    __m512 activated[Pairs];
    const __m512 bias = column_twice_avx512(w.out_bias);
    for (int p = 0; p < Pairs; ++p) {
        lanes[p] = p + 1 < Pairs ? __mmask16(0xFFFF) : last_lanes;
        acc[p] = _mm512_add_ps(bias, frame_pair_avx512(residual, t + 2 * p, lanes[p]));
        activated[p] = frame_pair_avx512(z, t + 2 * p, lanes[p]);
    }
    // Same broadcast scheme as the convolution: each activated row i is spread over its frame and
    // multiplied by column i of the mixer.
    for (int i = 0; i < w.channels; ++i) {
        const __m512 weight = column_twice_avx512(w.out + i * kRows);
        for (int p = 0; p < Pairs; ++p)
            acc[p] = _mm512_fmadd_ps(weight, _mm512_permutexvar_ps(spread.index[i], activated[p]), acc[p]);
    }
    for (int p = 0; p < Pairs; ++p) {
        _mm512_mask_storeu_ps(out + static_cast<long>(t + 2 * p) * kRows, lanes[p], acc[p]);
        if (head)
            _mm512_mask_storeu_ps(head + static_cast<long>(t + 2 * p) * kRows, lanes[p],
                                  _mm512_add_ps(frame_pair_avx512(head, t + 2 * p, lanes[p]), activated[p]));
    }
}

template <InlineActivation Activation>
void convolve_eight_rows_avx512(const LayerWeights& w, const float* const* taps, const float* condition,
                                long condition_stride, float* z, int num_frames)
{
    const RowSpreadAvx512 spread;
    int t = 0;
    // Worked example for 37 frames: blocks of sixteen at t = 0 and 16, then pairs at t = 32 and
    // 34, then one masked frame at t = 36.
    for (; t + 2 * kPairs <= num_frames; t += 2 * kPairs)
        convolve_pairs_avx512<kPairs, Activation>(w, spread, taps, condition, condition_stride, z, t, 0xFFFF);
    for (; t + 2 <= num_frames; t += 2)
        convolve_pairs_avx512<1, Activation>(w, spread, taps, condition, condition_stride, z, t, 0xFFFF);
    // A single leftover frame uses the lower half only.
    if (t < num_frames)
        convolve_pairs_avx512<1, Activation>(w, spread, taps, condition, condition_stride, z, t, 0x00FF);
}

void mix_eight_rows_avx512(const LayerWeights& w, const float* residual, const float* z, float* out, float* head,
                           int num_frames)
{
    const RowSpreadAvx512 spread;
    int t = 0;
    for (; t + 2 * kPairs <= num_frames; t += 2 * kPairs)
        mix_pairs_avx512<kPairs>(w, spread, residual, z, out, head, t, 0xFFFF);
    for (; t + 2 <= num_frames; t += 2)
        mix_pairs_avx512<1>(w, spread, residual, z, out, head, t, 0xFFFF);
    if (t < num_frames)
        mix_pairs_avx512<1>(w, spread, residual, z, out, head, t, 0x00FF);
}

}  // namespace

// Returns empty Kernels when no case fits. FusedLayer::create checks for a null convolve and
// returns no layer in that case.
Kernels avx512_kernels(int padded_rows, InlineActivation activation)
{
    using wide_kernels::Avx512;
    // A gate over 24 or 32 padded rows has no AVX-512 kernel either.
    if (activation == InlineActivation::kTanhSigmoidGate && padded_rows > 16)
        return {};
    switch (padded_rows) {
    case 4:
        return detail::make_kernels_with_gate<Avx512, FloatX4, 4, 16, 12>(activation);
    case 8:
        // The gate's sixteen accumulated rows fill two halves of the 32 registers' worth of
        // frames; its mixer is the plain layer's.
        if (activation == InlineActivation::kTanhSigmoidGate)
            return {&detail::convolve<Avx512, FloatX8, 8, 12, InlineActivation::kTanhSigmoidGate>,
                    &mix_eight_rows_avx512};
        if (activation == InlineActivation::kTanhFiLM)
            return {&convolve_eight_rows_avx512<InlineActivation::kTanhFiLM>, &mix_eight_rows_avx512};
        if (activation == InlineActivation::kTanh)
            return {&convolve_eight_rows_avx512<InlineActivation::kTanh>, &mix_eight_rows_avx512};
        return {&convolve_eight_rows_avx512<InlineActivation::kSeparate>, &mix_eight_rows_avx512};
    case 16:
        return detail::make_kernels_with_gate<Avx512, FloatX16, 16, 16, 12>(activation);
    case 24:
        // Twenty-four rows are not a whole number of 16-float registers, so this case uses 8-float
        // vectors.
        return detail::make_kernels<Avx512, FloatX8, 24, 8>(activation);
    case 32:
        return detail::make_kernels<Avx512, FloatX16, 32, 12>(activation);
    default:
        return {};
    }
}

}  // namespace nam::wavenet::fused_kernels
