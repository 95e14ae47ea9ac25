#include "nam/lstm/lstm_cell.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__AVX__)
#include <immintrin.h>
#endif

#include "nam/activations.h"
#include "nam/vector_math.h"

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
inline void accumulate_tile(const float* matrix, int stride, const float* bias, const float* x, int columns,
                            float* out)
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

constexpr auto kTileKernels = make_tile_kernels(std::make_integer_sequence<int, kMaxTiles>{});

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
inline void accumulate_product_fixed(const float* matrix, int stride, const float* bias, const float* x,
                                     int columns, float* out)
{
    constexpr int tiles = Vectors < kMaxTiles ? Vectors : kMaxTiles;
    accumulate_tile<tiles>(matrix, stride, bias, x, columns, out);
    if constexpr (Vectors > tiles)
        accumulate_product_fixed<Vectors - tiles>(matrix + tiles * kLanes, stride, bias + tiles * kLanes, x, columns,
                                                  out + tiles * kLanes);
}

// The layer input goes in front of the hidden state; one input (the usual case) needs no copy call.
inline void place_input(const float* input, int input_size, float* joined)
{
    if (input_size == 1)
        joined[0] = input[0];
    else
        std::copy_n(input, input_size, joined);
}

// values[i] = sigmoid(values[i]) over `count` values, a multiple of 8. The division becomes a
// reciprocal estimate and one Newton step: the divider would otherwise be the busiest unit of
// the whole step. The result is within 2.5e-7 of the true quotient for every input.
inline void sigmoid_in_place(float* __restrict values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 1.0f + vector_math::exp(-values[i]);
#if defined(__AVX__)
    for (int i = 0; i < count; i += kLanes) {
        const __m256 denominator = _mm256_loadu_ps(values + i);
        const __m256 estimate = _mm256_rcp_ps(denominator);
        // e (2 - d e) as e + e (1 - d e), which keeps the correction's rounding small.
        const __m256 error = _mm256_fnmadd_ps(denominator, estimate, _mm256_set1_ps(1.0f));
        _mm256_storeu_ps(values + i, _mm256_fmadd_ps(estimate, error, estimate));
    }
#else
    for (int i = 0; i < count; ++i)
        values[i] = 1.0f / values[i];
#endif
}

activations::ActivationFastTanh fast_tanh;

}  // namespace

long LSTMCell::weight_count(int input_size, int hidden_size)
{
    const long h = hidden_size;
    return 4 * h * (input_size + h) + 4 * h + 2 * h;
}

LSTMCell::LSTMCell(int input_size_, int hidden_size_, WeightsIterator& weights)
    : input_size(input_size_), hidden_size(hidden_size_), padded_hidden(round_up_to_lanes(hidden_size_))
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
    input_and_hidden.assign(static_cast<std::size_t>(columns), 0.0f);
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

    switch (hidden_size) {
    case 8: exact_block = &LSTMCell::run_exact<8>; break;
    case 12: exact_block = &LSTMCell::run_exact<12>; break;
    case 16: exact_block = &LSTMCell::run_exact<16>; break;
    case 20: exact_block = &LSTMCell::run_exact<20>; break;
    case 24: exact_block = &LSTMCell::run_exact<24>; break;
    case 32: exact_block = &LSTMCell::run_exact<32>; break;
    default: exact_block = &LSTMCell::run_exact<0>; break;
    }
}

void LSTMCell::process_block(const float* inputs, int frames, float* hidden_states)
{
    if (activations::using_fast_tanh)
        run_fast_tanh(inputs, frames, hidden_states);
    else
        (this->*exact_block)(inputs, frames, hidden_states);
}

template <int FixedHidden>
void LSTMCell::run_exact(const float* inputs, int frames, float* hidden_states)
{
    const int h = FixedHidden > 0 ? FixedHidden : hidden_size;
    const int hp = FixedHidden > 0 ? round_up_to_lanes(FixedHidden) : padded_hidden;
    const int rows = 4 * hp;
    const int columns = input_size + h;
    float* __restrict gates = gate_values.data();
    float* __restrict cell = cell_state.data();
    float* joined = input_and_hidden.data();
    for (int t = 0; t < frames; ++t) {
        place_input(inputs + static_cast<long>(t) * input_size, input_size, joined);
        if constexpr (FixedHidden > 0)
            accumulate_product_fixed<4 * round_up_to_lanes(FixedHidden) / kLanes>(
                gate_weights.data(), rows, gate_bias.data(), joined, columns, gates);
        else
            accumulate_product(gate_weights.data(), rows, gate_bias.data(), joined, columns, gates);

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
            const float inputGate = 0.5f * (gates[k] + 1.0f);
            const float forgetGate = 0.5f * (gates[hp + k] + 1.0f);
            cell[k] = forgetGate * cell[k] + inputGate * gates[2 * hp + k];
            hidden[k] = cell[k];
        }
        fast_tanh.apply(hidden, h);
        for (int k = 0; k < h; ++k)
            hidden[k] *= 0.5f * (gates[3 * hp + k] + 1.0f);
        std::copy_n(hidden, h, hidden_states + static_cast<long>(t) * h);
    }
}

}  // namespace nam::lstm
