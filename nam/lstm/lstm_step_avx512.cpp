#include "nam/lstm/lstm_step_avx512.h"

#include <immintrin.h>

#include "nam/kernels/exp_polynomial.h"

// GCC 12's own intrinsics pass an undefined register as the unused merge
// source and then warn about it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace nam::lstm {
namespace {

// The AVX2 step's sigmoid8 (see lstm_cell.cpp), sixteen values at a time, and
// always inlined as it is.
[[gnu::always_inline]] inline __m512 sigmoid16_avx512(__m512 x)
{
    using namespace exp_polynomial;
    x = _mm512_min_ps(_mm512_max_ps(x, _mm512_set1_ps(-kHighestInput)), _mm512_set1_ps(-kLowestInput));
    const __m512 shift = _mm512_set1_ps(kRoundingShift);
    const __m512 shifted = _mm512_fmadd_ps(x, _mm512_set1_ps(-kInverseLn2), shift);
    const __m512 k = _mm512_sub_ps(shifted, shift);
    __m512 u = _mm512_fmadd_ps(k, _mm512_set1_ps(kLn2High), x);
    u = _mm512_fmadd_ps(k, _mm512_set1_ps(kLn2Low), u);
    const __m512 u2 = _mm512_mul_ps(u, u);
    const __m512 low = _mm512_fnmadd_ps(_mm512_set1_ps(kCoefficient3), u, _mm512_set1_ps(kCoefficient2));
    const __m512 middle = _mm512_fnmadd_ps(_mm512_set1_ps(kCoefficient5), u, _mm512_set1_ps(kCoefficient4));
    const __m512 high = _mm512_fnmadd_ps(_mm512_set1_ps(kCoefficient7), u, _mm512_set1_ps(kCoefficient6));
    const __m512 p = _mm512_fmadd_ps(_mm512_fmadd_ps(high, u2, middle), u2, low);
    const __m512 e = _mm512_add_ps(_mm512_fmsub_ps(p, u2, u), _mm512_set1_ps(1.0f));
    const __m512i exponent =
        _mm512_add_epi32(_mm512_slli_epi32(_mm512_castps_si512(shifted), 23), _mm512_set1_epi32(127 << 23));
    const __m512 denominator = _mm512_fmadd_ps(e, _mm512_castsi512_ps(exponent), _mm512_set1_ps(1.0f));
    return _mm512_div_ps(_mm512_set1_ps(1.0f), denominator);
}

inline __m512 tanh_from_sigmoid16_avx512(__m512 s)
{
    return _mm512_fmsub_ps(s, _mm512_set1_ps(2.0f), _mm512_set1_ps(1.0f));
}

// sums[v] = bias + weights(rows of register v, :) * joined, over Tiles registers
// of a column-major matrix with `stride` floats per column: the input columns,
// then Hidden columns of hidden state. Every fourth hidden column goes to the
// same one of four sums, added at the end: a quarter as long a chain of
// dependent multiply-adds, which is what each step waits on. The hidden count is
// fixed and a multiple of four, so no leftover column needs a test: with one,
// GCC kept the sums in memory.
template <int Tiles, int Hidden>
inline void accumulate_avx512(const float* weights, int stride, const float* bias, const float* joined,
                              int input_columns, __m512 (&sums)[Tiles])
{
    constexpr int kChains = 4;
    static_assert(Hidden % kChains == 0);
    __m512 partial[kChains][Tiles];
    for (int v = 0; v < Tiles; ++v) {
        partial[0][v] = _mm512_loadu_ps(bias + kWideLanes * v);
        for (int chain = 1; chain < kChains; ++chain)
            partial[chain][v] = _mm512_setzero_ps();
    }
    const auto add_column = [&](__m512(&to)[Tiles], int column) {
        const __m512 value = _mm512_set1_ps(joined[column]);
        const float* source = weights + static_cast<long>(column) * stride;
        for (int v = 0; v < Tiles; ++v)
            to[v] = _mm512_fmadd_ps(_mm512_loadu_ps(source + kWideLanes * v), value, to[v]);
    };
    // The input is known before the step starts, so its columns are off the chain.
    for (int column = 0; column < input_columns; ++column)
        add_column(partial[kChains - 1], column);
    for (int column = 0; column < Hidden; column += kChains)
        for (int chain = 0; chain < kChains; ++chain)
            add_column(partial[chain], input_columns + column + chain);
    for (int v = 0; v < Tiles; ++v)
        sums[v] =
            _mm512_add_ps(_mm512_add_ps(partial[0][v], partial[1][v]), _mm512_add_ps(partial[2][v], partial[3][v]));
}

// One step, as the baseline's register step: the input, forget and candidate
// gates first, the cell update issued, then the output gate's products while
// the update's chain waits. The candidate rows hold 2g, so tanh(g) = 2 sigmoid(2g) - 1.
template <int Hidden>
inline void step_avx512(const float* weights, const float* bias, const float* joined, int input_columns, float* cell,
                        float* hidden, float* hidden_out)
{
    constexpr int hp = (Hidden + kWideLanes - 1) / kWideLanes * kWideLanes;
    constexpr int vectors = hp / kWideLanes;
    constexpr int rows = 4 * hp;
    __m512 gates[3 * vectors];
    accumulate_avx512<3 * vectors, Hidden>(weights, rows, bias, joined, input_columns, gates);
    __m512 c[vectors];
    for (int v = 0; v < vectors; ++v) {
        const __m512 input_gate = sigmoid16_avx512(gates[v]);
        const __m512 forget_gate = sigmoid16_avx512(gates[vectors + v]);
        const __m512 candidate = tanh_from_sigmoid16_avx512(sigmoid16_avx512(gates[2 * vectors + v]));
        c[v] =
            _mm512_fmadd_ps(forget_gate, _mm512_loadu_ps(cell + kWideLanes * v), _mm512_mul_ps(input_gate, candidate));
        _mm512_storeu_ps(cell + kWideLanes * v, c[v]);
    }
    __m512 output_rows[vectors];
    accumulate_avx512<vectors, Hidden>(weights + 3 * hp, rows, bias + 3 * hp, joined, input_columns, output_rows);
    for (int v = 0; v < vectors; ++v) {
        const __m512 squashed = tanh_from_sigmoid16_avx512(sigmoid16_avx512(_mm512_add_ps(c[v], c[v])));
        const __m512 h = _mm512_mul_ps(sigmoid16_avx512(output_rows[v]), squashed);
        // The next step reads this state back at once, and a masked store would not forward to
        // those loads: whole registers go to the joined vector (its padding lanes compute to 0).
        _mm512_storeu_ps(hidden + kWideLanes * v, h);
        // The block's output is exactly Hidden floats per frame: the last register stores only its real lanes.
        constexpr int last_lanes = Hidden - (vectors - 1) * kWideLanes;
        const __mmask16 lanes = v + 1 < vectors ? __mmask16(0xFFFF) : __mmask16((1u << last_lanes) - 1);
        _mm512_mask_storeu_ps(hidden_out + kWideLanes * v, lanes, h);
    }
}

template <int Hidden>
void block_avx512(const float* weights, const float* bias, const float* inputs, int input_size, int frames,
                  float* joined, float* cell, float* hidden_states)
{
    for (int t = 0; t < frames; ++t) {
        for (int i = 0; i < input_size; ++i)
            joined[i] = inputs[static_cast<long>(t) * input_size + i];
        step_avx512<Hidden>(weights, bias, joined, input_size, cell, joined + input_size,
                            hidden_states + static_cast<long>(t) * Hidden);
    }
}

}  // namespace

WideLstmBlock avx512_lstm_block(int hidden_size)
{
    switch (hidden_size) {
    case 16:
        return &block_avx512<16>;
    case 20:
        return &block_avx512<20>;
    case 24:
        return &block_avx512<24>;
    case 32:
        return &block_avx512<32>;
    default:
        return nullptr;
    }
}

}  // namespace nam::lstm
