// The convolution blocks' loops for AVX-512: 16 output rows per register, rows
// past the matrix masked off (odd channel counts need no padding), and a block
// of frames sharing each weight load.
#include "nam/kernels/conv_kernels_avx512.h"

#include <immintrin.h>

namespace nam::conv_kernels {
namespace {

constexpr int kWidth = 16;

__mmask16 lanes_avx512(int rows)
{
    return rows >= kWidth ? __mmask16(0xFFFF) : __mmask16((1u << rows) - 1u);
}

// acc[b] += W in(:, b) for Block frames of `cols` inputs; W's rows are padded to whole registers.
template <int V, int Block>
inline void accumulate_avx512(__m512 (&acc)[Block][V], const float* weights, long weight_stride, const float* input,
                              long input_stride, int cols)
{
    for (int i = 0; i < cols; ++i) {
        __m512 w[V];
        for (int v = 0; v < V; ++v)
            w[v] = _mm512_loadu_ps(weights + i * weight_stride + v * kWidth);
        for (int b = 0; b < Block; ++b) {
            const __m512 s = _mm512_set1_ps(input[b * input_stride + i]);
            for (int v = 0; v < V; ++v)
                acc[b][v] = _mm512_fmadd_ps(w[v], s, acc[b][v]);
        }
    }
}

// Block frames of one panel of V registers (16 V output rows from `row`).
template <int V, int Block>
inline void product_frames_avx512(const ProductTerms& p, int row, const __mmask16 (&mask)[V], float* out,
                                  long out_stride, int t)
{
    __m512 acc[Block][V];
    for (int v = 0; v < V; ++v) {
        const __m512 bias = p.bias ? _mm512_maskz_loadu_ps(mask[v], p.bias + row + v * kWidth) : _mm512_setzero_ps();
        for (int b = 0; b < Block; ++b)
            acc[b][v] = bias;
    }
    for (int k = 0; k < p.terms; ++k)
        accumulate_avx512<V, Block>(acc, p.weights[k] + row, p.weight_stride, p.inputs[k] + t * p.input_stride,
                                    p.input_stride, p.cols);
    for (int b = 0; b < Block; ++b)
        for (int v = 0; v < V; ++v)
            _mm512_mask_storeu_ps(out + (t + b) * out_stride + row + v * kWidth, mask[v], acc[b][v]);
}

// Whole blocks first, then fours, then single frames; every frame's sums come out the same.
template <int V, int Block>
void product_panel_avx512(const ProductTerms& p, int row, const __mmask16 (&mask)[V], float* out, long out_stride,
                          int num_frames)
{
    int t = 0;
    for (; t + Block <= num_frames; t += Block)
        product_frames_avx512<V, Block>(p, row, mask, out, out_stride, t);
    for (; t + 4 <= num_frames; t += 4)
        product_frames_avx512<V, 4>(p, row, mask, out, out_stride, t);
    for (; t < num_frames; ++t)
        product_frames_avx512<V, 1>(p, row, mask, out, out_stride, t);
}

}  // namespace

void multiply_avx512(const ProductTerms& p, float* out, long out_stride, int num_frames)
{
    // Panels of 32 rows keep 16 sums in flight over 8 frames; the last 16 rows or fewer go alone.
    int row = 0;
    for (; row + kWidth < p.rows; row += 2 * kWidth) {
        const __mmask16 mask[2] = {__mmask16(0xFFFF), lanes_avx512(p.rows - row - kWidth)};
        product_panel_avx512<2, 8>(p, row, mask, out, out_stride, num_frames);
    }
    if (row < p.rows) {
        const __mmask16 mask[1] = {lanes_avx512(p.rows - row)};
        product_panel_avx512<1, 16>(p, row, mask, out, out_stride, num_frames);
    }
}

void multiply_depthwise_avx512(const ProductTerms& p, float* out, long out_stride, int num_frames)
{
    for (int row = 0; row < p.rows; row += kWidth) {
        const __mmask16 mask = lanes_avx512(p.rows - row);
        const __m512 bias = p.bias ? _mm512_maskz_loadu_ps(mask, p.bias + row) : _mm512_setzero_ps();
        for (int t = 0; t < num_frames; ++t) {
            float* column = out + t * out_stride + row;
            __m512 acc = bias;
            for (int k = 0; k < p.terms; ++k)
                acc = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(mask, p.weights[k] + row),
                                      _mm512_maskz_loadu_ps(mask, p.inputs[k] + t * p.input_stride + row), acc);
            _mm512_mask_storeu_ps(column, mask, acc);
        }
    }
}

void add_columns_avx512(float* sum, long sum_stride, const float* part, long part_stride, int rows, int num_frames)
{
    for (int t = 0; t < num_frames; ++t)
        for (int row = 0; row < rows; row += kWidth) {
            const __mmask16 mask = lanes_avx512(rows - row);
            float* s = sum + t * sum_stride + row;
            _mm512_mask_storeu_ps(s, mask,
                                  _mm512_add_ps(_mm512_maskz_loadu_ps(mask, s),
                                                _mm512_maskz_loadu_ps(mask, part + t * part_stride + row)));
        }
}

}  // namespace nam::conv_kernels
