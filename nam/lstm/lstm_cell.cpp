#include "nam/lstm/lstm_cell.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#endif

#include "nam/kernels/exp_polynomial.h"
#include "nam/kernels/vector_math.h"
#include "nam/kernels/wide_kernels.h"
#include "nam/layers/activations.h"

namespace nam::lstm {

namespace {

constexpr int kLanes = 8;
using Float8 = float __attribute__((vector_size(32)));

constexpr int round_up_to_lanes(int count)
{
    return (count + kLanes - 1) / kLanes * kLanes;
}

Float8 load(const float* source)
{
    Float8 value;
    std::memcpy(&value, source, sizeof(value));
    return value;
}

void store(float* destination, Float8 value)
{
    std::memcpy(destination, &value, sizeof(value));
}

// out[0 .. 8 * Tiles) = bias + matrix(rows of this tile, :) * x, keeping the tile's sums in
// registers across all columns; the matrix is column-major with `stride` floats per column.
template <int Tiles>
inline void accumulate_tile(const float* matrix, int stride, const float* bias, const float* x, int columns, float* out)
{
    Float8 sums[Tiles];
    for (int v = 0; v < Tiles; ++v)
        sums[v] = load(bias + kLanes * v);
    for (int column = 0; column < columns; ++column) {
        const float* source = matrix + static_cast<long>(column) * stride;
        const float value = x[column];
        for (int v = 0; v < Tiles; ++v)
            sums[v] += load(source + kLanes * v) * value;
    }
    for (int v = 0; v < Tiles; ++v)
        store(out + kLanes * v, sums[v]);
}

// Twelve accumulators keep both FMA ports busy while leaving registers for the loads.
constexpr int kMaxTiles = 12;
using TileKernel = void (*)(const float*, int, const float*, const float*, int, float*);

template <int... Counts>
constexpr std::array<TileKernel, sizeof...(Counts)> make_tile_kernels(std::integer_sequence<int, Counts...>)
{
    return {&accumulate_tile<Counts + 1>...};
}

constexpr auto kTileKernels = make_tile_kernels(std::make_integer_sequence<int, kMaxTiles> {});

// out = bias + matrix * x over `rows`, a multiple of 8.
void accumulate_product(const float* matrix, int rows, const float* bias, const float* x, int columns, float* out)
{
    for (int row = 0; row < rows;) {
        const int tiles = std::min(kMaxTiles, (rows - row) / kLanes);
        kTileKernels[tiles - 1](matrix + row, rows, bias + row, x, columns, out + row);
        row += tiles * kLanes;
    }
}

// The same product with the row count known, so the tiles are chosen and inlined at compile time.
template <int Vectors>
inline void accumulate_product_fixed(const float* matrix, int stride, const float* bias, const float* x, int columns,
                                     float* out)
{
    constexpr int tiles = Vectors < kMaxTiles ? Vectors : kMaxTiles;
    accumulate_tile<tiles>(matrix, stride, bias, x, columns, out);
    if constexpr (Vectors > tiles)
        accumulate_product_fixed<Vectors - tiles>(matrix + tiles * kLanes, stride, bias + tiles * kLanes, x, columns,
                                                  out + tiles * kLanes);
}

// The same product over fewer rows, the columns alternating between two sets of
// sums added at the end: half as long a chain of dependent multiply-adds, for
// rows too few to keep both pipes busy with one sum each.
template <int Tiles>
inline void accumulate_tile_two_chains(const float* matrix, int stride, const float* bias, const float* x, int columns,
                                       float* out)
{
    Float8 even[Tiles];
    Float8 odd[Tiles];
    for (int v = 0; v < Tiles; ++v) {
        even[v] = load(bias + kLanes * v);
        odd[v] = Float8 {};
    }
    int column = 0;
    for (; column + 1 < columns; column += 2) {
        const float* source = matrix + static_cast<long>(column) * stride;
        const float first = x[column];
        const float second = x[column + 1];
        for (int v = 0; v < Tiles; ++v) {
            even[v] += load(source + kLanes * v) * first;
            odd[v] += load(source + stride + kLanes * v) * second;
        }
    }
    if (column < columns) {
        const float* source = matrix + static_cast<long>(column) * stride;
        for (int v = 0; v < Tiles; ++v)
            even[v] += load(source + kLanes * v) * x[column];
    }
    for (int v = 0; v < Tiles; ++v)
        store(out + kLanes * v, even[v] + odd[v]);
}

// The layer input goes in front of the hidden state; one input (the usual case) needs no copy call.
inline void place_input(const float* input, int input_size, float* joined)
{
    if (input_size == 1)
        joined[0] = input[0];
    else
        std::copy_n(input, input_size, joined);
}

// values[i] = sigmoid(values[i]); a plain loop the compiler vectorises.
inline void sigmoid_in_place(float* __restrict values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 1.0f / (1.0f + vector_math::exp(-values[i]));
}

#if defined(__AVX2__) && defined(__FMA__)
#define VANTREL_LSTM_REGISTER_STEP 1

// 1 / (1 + e^-x) for eight values. e^-x is vector_math::exp's reduction and polynomial
// (exp_polynomial.h; to within rounding), with the negation folded into the constants and the
// polynomial evaluated in pairs so fewer steps wait on each other. Checked against a double-precision sigmoid over [-100, 100] in
// steps of 1/4096: at most 9e-8 off (tanh taken as 2 sigmoid(2x) - 1 therefore at most 1.8e-7).
// Always inlined: in the unity build GCC called it out of line, twenty times a step, spilling
// the step's registers around each call.
[[gnu::always_inline]] inline __m256 sigmoid8(__m256 x)
{
    using namespace exp_polynomial;
    // -x within exp's range.
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-kHighestInput)), _mm256_set1_ps(-kLowestInput));
    const __m256 shift = _mm256_set1_ps(kRoundingShift);
    // k = round(-x / ln2), held as the integer in the low bits of `shifted`; u = x + k ln2 = -r
    // with |r| <= ln2 / 2.
    const __m256 shifted = _mm256_fmadd_ps(x, _mm256_set1_ps(-kInverseLn2), shift);
    const __m256 k = _mm256_sub_ps(shifted, shift);
    __m256 u = _mm256_fmadd_ps(k, _mm256_set1_ps(kLn2High), x);
    u = _mm256_fmadd_ps(k, _mm256_set1_ps(kLn2Low), u);
    // e^r = 1 + r + r^2 (c2 + c3 r + c4 r^2 + c5 r^3 + c6 r^4 + c7 r^5) at r = -u, in pairs of terms.
    const __m256 u2 = _mm256_mul_ps(u, u);
    const __m256 low = _mm256_fnmadd_ps(_mm256_set1_ps(kCoefficient3), u, _mm256_set1_ps(kCoefficient2));
    const __m256 middle = _mm256_fnmadd_ps(_mm256_set1_ps(kCoefficient5), u, _mm256_set1_ps(kCoefficient4));
    const __m256 high = _mm256_fnmadd_ps(_mm256_set1_ps(kCoefficient7), u, _mm256_set1_ps(kCoefficient6));
    const __m256 p = _mm256_fmadd_ps(_mm256_fmadd_ps(high, u2, middle), u2, low);
    const __m256 e = _mm256_add_ps(_mm256_fmsub_ps(p, u2, u), _mm256_set1_ps(1.0f));
    // 2^k: shifting k's bits up to the exponent field drops the shift's own bits.
    const __m256i exponent =
        _mm256_add_epi32(_mm256_slli_epi32(_mm256_castps_si256(shifted), 23), _mm256_set1_epi32(127 << 23));
    const __m256 denominator = _mm256_fmadd_ps(e, _mm256_castsi256_ps(exponent), _mm256_set1_ps(1.0f));
    return _mm256_div_ps(_mm256_set1_ps(1.0f), denominator);
}

// 2 s - 1: tanh from the sigmoid of the doubled value.
inline __m256 tanh_from_sigmoid8(__m256 s)
{
    return _mm256_fmsub_ps(s, _mm256_set1_ps(2.0f), _mm256_set1_ps(1.0f));
}

// One step for a hidden size known at compile time, each gate group's vectors going through the
// nonlinearities and the cell update in registers. The output gate's rows are multiplied after
// the cell update is issued, so their products fill the pipes while the update's chain waits.
// Inlined into its one caller, so a column count known there reaches the step's loops.
template <int Hidden>
[[gnu::always_inline]] inline void register_step(const float* weights, const float* bias, const float* joined,
                                                 int columns, float* cell, float* hidden, float* hidden_out)
{
    constexpr int hp = round_up_to_lanes(Hidden);
    constexpr int rows = 4 * hp;
    alignas(32) float gates[rows];
    alignas(32) float values[hp];
    accumulate_product_fixed<3 * hp / kLanes>(weights, rows, bias, joined, columns, gates);
    for (int at = 0; at < hp; at += kLanes) {
        const __m256 input_gate = sigmoid8(_mm256_load_ps(gates + at));
        const __m256 forget_gate = sigmoid8(_mm256_load_ps(gates + hp + at));
        const __m256 candidate = tanh_from_sigmoid8(sigmoid8(_mm256_load_ps(gates + 2 * hp + at)));
        const __m256 c = _mm256_fmadd_ps(forget_gate, _mm256_loadu_ps(cell + at), _mm256_mul_ps(input_gate, candidate));
        _mm256_storeu_ps(cell + at, c);
    }
    // At most four tiles: eight sums stay in registers, and one chain per tile would make the
    // step wait on a chain twice as long as the work.
    accumulate_tile_two_chains<hp / kLanes>(weights + 3 * hp, rows, bias + 3 * hp, joined, columns, gates + 3 * hp);
    for (int at = 0; at < hp; at += kLanes) {
        const __m256 c = _mm256_loadu_ps(cell + at);
        const __m256 squashed = tanh_from_sigmoid8(sigmoid8(_mm256_add_ps(c, c)));
        const __m256 output_gate = sigmoid8(_mm256_load_ps(gates + 3 * hp + at));
        const __m256 h = _mm256_mul_ps(output_gate, squashed);
        if constexpr (Hidden % kLanes == 0) {
            // Straight from the register: the next step's product reads h without a detour.
            _mm256_storeu_ps(hidden + at, h);
            _mm256_storeu_ps(hidden_out + at, h);
        } else {
            _mm256_store_ps(values + at, h);
        }
    }
    if constexpr (Hidden % kLanes != 0) {
        for (int k = 0; k < Hidden; ++k) {
            hidden[k] = values[k];
            hidden_out[k] = values[k];
        }
    }
}
#else
#define VANTREL_LSTM_REGISTER_STEP 0
#endif

activations::ActivationFastTanh fast_tanh;

}  // namespace

long LSTMCell::weight_count(int input_size, int hidden_size)
{
    const long h = hidden_size;
    return 4 * h * (input_size + h) + 4 * h + 2 * h;
}

LSTMCell::LSTMCell(int input_size_, int hidden_size_, WeightsIterator& weights)
    : input_size(input_size_),
      hidden_size(hidden_size_),
      wide_block(wide_kernels::in_use() ? avx512_lstm_block(hidden_size_) : nullptr),
      padded_hidden(wide_block ? (hidden_size_ + kWideLanes - 1) / kWideLanes * kWideLanes
                               : round_up_to_lanes(hidden_size_))
{
    const int columns = input_size + hidden_size;
    const int rows = 4 * padded_hidden;
    // File row r is gate r / H, unit r % H.
    auto stored_row = [&](int row) { return row / hidden_size * padded_hidden + row % hidden_size; };
    gate_weights.assign(static_cast<std::size_t>(rows) * columns, 0.0f);
    for (int row = 0; row < 4 * hidden_size; ++row)
        for (int column = 0; column < columns; ++column)
            gate_weights[static_cast<std::size_t>(column) * rows + stored_row(row)] = *weights++;
    gate_bias.assign(static_cast<std::size_t>(rows), 0.0f);
    for (int row = 0; row < 4 * hidden_size; ++row)
        gate_bias[stored_row(row)] = *weights++;
    // Room for whole registers of hidden state: the wide step stores them unmasked.
    input_and_hidden.assign(static_cast<std::size_t>(input_size + padded_hidden), 0.0f);
    for (int k = 0; k < hidden_size; ++k)
        input_and_hidden[input_size + k] = *weights++;
    cell_state.assign(static_cast<std::size_t>(padded_hidden), 0.0f);
    for (int k = 0; k < hidden_size; ++k)
        cell_state[k] = *weights++;
    gate_values.assign(static_cast<std::size_t>(rows), 0.0f);

    // Store the cell-candidate rows doubled so that tanh(g) comes out of the sigmoid pass.
    for (int row = 2 * padded_hidden; row < 3 * padded_hidden; ++row) {
        for (int column = 0; column < columns; ++column)
            gate_weights[static_cast<std::size_t>(column) * rows + row] *= 2.0f;
        gate_bias[row] *= 2.0f;
    }

    exact_block = &LSTMCell::run_exact;
#if VANTREL_LSTM_REGISTER_STEP
    switch (hidden_size) {
    case 8:
        exact_block = fixed_block<8>(input_size);
        break;
    case 12:
        exact_block = fixed_block<12>(input_size);
        break;
    case 16:
        exact_block = fixed_block<16>(input_size);
        break;
    case 20:
        exact_block = fixed_block<20>(input_size);
        break;
    case 24:
        exact_block = fixed_block<24>(input_size);
        break;
    case 32:
        exact_block = fixed_block<32>(input_size);
        break;
    default:
        break;
    }
#endif
    if (wide_block)
        exact_block = &LSTMCell::run_wide;
}

void LSTMCell::process_block(const float* inputs, int frames, float* hidden_states)
{
    if (activations::using_fast_tanh)
        run_fast_tanh(inputs, frames, hidden_states);
    else
        (this->*exact_block)(inputs, frames, hidden_states);
}

void LSTMCell::run_exact(const float* inputs, int frames, float* hidden_states)
{
    const int h = hidden_size;
    const int hp = padded_hidden;
    const int rows = 4 * hp;
    float* __restrict gates = gate_values.data();
    float* __restrict cell = cell_state.data();
    float* joined = input_and_hidden.data();
    for (int t = 0; t < frames; ++t) {
        place_input(inputs + static_cast<long>(t) * input_size, input_size, joined);
        accumulate_product(gate_weights.data(), rows, gate_bias.data(), joined, input_size + h, gates);
        // The candidate rows hold 2g (see the constructor), so every gate row goes through the
        // same function in one loop over independent values, and tanh(g) = 2 sigmoid(2g) - 1.
        sigmoid_in_place(gates, rows);
        // The input gate's slots are free once the cell is updated and take sigmoid(2c), whose
        // padding lanes (c = 0 there) are harmless.
        for (int k = 0; k < hp; ++k) {
            cell[k] = gates[hp + k] * cell[k] + gates[k] * (2.0f * gates[2 * hp + k] - 1.0f);
            gates[k] = 2.0f * cell[k];
        }
        sigmoid_in_place(gates, hp);
        float* hidden = joined + input_size;
        float* hidden_out = hidden_states + static_cast<long>(t) * h;
        for (int k = 0; k < h; ++k) {
            const float value = gates[3 * hp + k] * (2.0f * gates[k] - 1.0f);
            hidden[k] = value;
            hidden_out[k] = value;
        }
    }
}

#if VANTREL_LSTM_REGISTER_STEP
template <int Hidden> LSTMCell::Block LSTMCell::fixed_block(int input_size)
{
    return input_size == 1 ? &LSTMCell::run_fixed<Hidden, 1> : &LSTMCell::run_fixed<Hidden, 0>;
}

template <int Hidden, int Inputs> void LSTMCell::run_fixed(const float* inputs, int frames, float* hidden_states)
{
    // With the column count known at compile time the step's loops need no counting: 7 % faster.
    const int inputs_per_frame = Inputs > 0 ? Inputs : input_size;
    float* joined = input_and_hidden.data();
    for (int t = 0; t < frames; ++t) {
        place_input(inputs + static_cast<long>(t) * inputs_per_frame, inputs_per_frame, joined);
        register_step<Hidden>(gate_weights.data(), gate_bias.data(), joined, inputs_per_frame + Hidden,
                              cell_state.data(), joined + inputs_per_frame,
                              hidden_states + static_cast<long>(t) * Hidden);
    }
}
#endif

void LSTMCell::run_wide(const float* inputs, int frames, float* hidden_states)
{
    wide_block(gate_weights.data(), gate_bias.data(), inputs, input_size, frames, input_and_hidden.data(),
               cell_state.data(), hidden_states);
}

void LSTMCell::run_fast_tanh(const float* inputs, int frames, float* hidden_states)
{
    const int h = hidden_size;
    const int hp = padded_hidden;
    const int rows = 4 * hp;
    float* __restrict gates = gate_values.data();
    float* __restrict cell = cell_state.data();
    float* joined = input_and_hidden.data();
    for (int t = 0; t < frames; ++t) {
        place_input(inputs + static_cast<long>(t) * input_size, input_size, joined);
        accumulate_product(gate_weights.data(), rows, gate_bias.data(), joined, input_size + h, gates);
        // sigmoid(x) = (tanh(x / 2) + 1) / 2 and tanh(g) = tanh(2g / 2): one pass of the fast tanh.
        for (int row = 0; row < rows; ++row)
            gates[row] *= 0.5f;
        fast_tanh.apply(gates, rows);
        float* hidden = joined + input_size;
        for (int k = 0; k < h; ++k) {
            const float input_gate = 0.5f * (gates[k] + 1.0f);
            const float forget_gate = 0.5f * (gates[hp + k] + 1.0f);
            cell[k] = forget_gate * cell[k] + input_gate * gates[2 * hp + k];
            hidden[k] = cell[k];
        }
        fast_tanh.apply(hidden, h);
        for (int k = 0; k < h; ++k)
            hidden[k] *= 0.5f * (gates[3 * hp + k] + 1.0f);
        std::copy_n(hidden, h, hidden_states + static_cast<long>(t) * h);
    }
}

}  // namespace nam::lstm
