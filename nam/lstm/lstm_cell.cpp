#include "nam/lstm/lstm_cell.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>

#include "nam/activations.h"
#include "nam/vector_math.h"

namespace nam::lstm {

namespace {

constexpr int kLanes = 8;
using Float8 = float __attribute__((vector_size(32)));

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

// out[0 .. 8 * Tiles) += matrix(rows of this tile, :) * x, keeping the tile's sums in registers
// across all columns; the matrix is column-major with `stride` floats per column.
template <int Tiles>
void accumulate_tile(const float* matrix, int stride, const float* x, int columns, float* out)
{
    Float8 sums[Tiles];
    for (int v = 0; v < Tiles; ++v)
        sums[v] = load(out + kLanes * v);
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
using TileKernel = void (*)(const float*, int, const float*, int, float*);

template <int... Counts>
constexpr std::array<TileKernel, sizeof...(Counts)> make_tile_kernels(std::integer_sequence<int, Counts...>)
{
    return {&accumulate_tile<Counts + 1>...};
}

constexpr auto kTileKernels = make_tile_kernels(std::make_integer_sequence<int, kMaxTiles>{});

// out (rows, a multiple of 8, already holding the bias) += matrix * x.
void accumulate_product(const float* matrix, int rows, const float* x, int columns, float* out)
{
    for (int row = 0; row < rows;) {
        const int tiles = std::min(kMaxTiles, (rows - row) / kLanes);
        kTileKernels[tiles - 1](matrix + row, rows, x, columns, out + row);
        row += tiles * kLanes;
    }
}

inline float sigmoid(float x)
{
    return 1.0f / (1.0f + vector_math::exp(-x));
}



}  // namespace

long LSTMCell::weight_count(int input_size, int hidden_size)
{
    const long h = hidden_size;
    return 4 * h * (input_size + h) + 4 * h + 2 * h;
}

LSTMCell::LSTMCell(int input_size_, int hidden_size_, WeightsIterator& weights)
    : input_size(input_size_), hidden_size(hidden_size_),
      padded_rows((4 * hidden_size_ + kLanes - 1) / kLanes * kLanes)
{
    const int columns = input_size + hidden_size;
    gate_weights.assign(static_cast<std::size_t>(padded_rows) * columns, 0.0f);
    for (int row = 0; row < 4 * hidden_size; ++row)
        for (int column = 0; column < columns; ++column)
            gate_weights[static_cast<std::size_t>(column) * padded_rows + row] = *weights++;
    gate_bias.assign(static_cast<std::size_t>(padded_rows), 0.0f);
    for (int row = 0; row < 4 * hidden_size; ++row)
        gate_bias[row] = *weights++;
    input_and_hidden.assign(static_cast<std::size_t>(columns), 0.0f);
    for (int k = 0; k < hidden_size; ++k)
        input_and_hidden[input_size + k] = *weights++;
    cell_state.assign(static_cast<std::size_t>(hidden_size), 0.0f);
    for (int k = 0; k < hidden_size; ++k)
        cell_state[k] = *weights++;
    gate_values.assign(static_cast<std::size_t>(padded_rows), 0.0f);

    // Store the cell-candidate rows doubled so that tanh(g) comes out of the sigmoid pass.
    for (int row = 2 * hidden_size; row < 3 * hidden_size; ++row) {
        for (int column = 0; column < columns; ++column)
            gate_weights[static_cast<std::size_t>(column) * padded_rows + row] *= 2.0f;
        gate_bias[row] *= 2.0f;
    }
}

void LSTMCell::process(const float* input)
{
    std::copy(input, input + input_size, input_and_hidden.begin());
    std::copy(gate_bias.begin(), gate_bias.end(), gate_values.begin());
    accumulate_product(gate_weights.data(), padded_rows, input_and_hidden.data(), input_size + hidden_size,
                       gate_values.data());

    // The candidate rows hold 2g (see the constructor), so every gate row goes through the same
    // function in one loop over independent values, and tanh(g) = 2 sigmoid(2g) - 1.
    const int h = hidden_size;
    float* __restrict gates = gate_values.data();
    float* __restrict cell = cell_state.data();
    float* __restrict hidden = input_and_hidden.data() + input_size;
    if (activations::using_fast_tanh) {
        // sigmoid(x) = (tanh(x / 2) + 1) / 2 and tanh(g) = tanh(2g / 2): one pass of the fast tanh.
        static activations::ActivationFastTanh fastTanh;
        for (int row = 0; row < 4 * h; ++row)
            gates[row] *= 0.5f;
        fastTanh.apply(gates, 4L * h);
        for (int k = 0; k < h; ++k) {
            const float inputGate = 0.5f * (gates[k] + 1.0f);
            const float forgetGate = 0.5f * (gates[h + k] + 1.0f);
            cell[k] = forgetGate * cell[k] + inputGate * gates[2 * h + k];
            hidden[k] = cell[k];
        }
        fastTanh.apply(hidden, h);
        for (int k = 0; k < h; ++k)
            hidden[k] *= 0.5f * (gates[3 * h + k] + 1.0f);
        return;
    }
    for (int row = 0; row < padded_rows; ++row)
        gates[row] = sigmoid(gates[row]);
    for (int k = 0; k < h; ++k) {
        const float candidate = 2.0f * gates[2 * h + k] - 1.0f;
        cell[k] = gates[h + k] * cell[k] + gates[k] * candidate;
        hidden[k] = gates[3 * h + k] * (2.0f * sigmoid(2.0f * cell[k]) - 1.0f);
    }
}

}  // namespace nam::lstm
