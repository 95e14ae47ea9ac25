#pragma once
// One LSTM layer, stepped sample by sample over a block. Gate rows are grouped input, forget, cell
// candidate, output (H rows each). Audio thread: process_block() allocates nothing.
#include <vector>

#include "nam/kernels/cache_aligned.h"
#include "nam/lstm/lstm_step_avx512.h"
#include "nam/model/weights.h"

namespace nam::lstm {

class LSTMCell {
public:
    // Reads, in file order: the 4H x (I + H) gate matrix row by row (input columns first), the 4H
    // gate biases, the initial hidden state (H) and the initial cell state (H).
    LSTMCell(int input_size, int hidden_size, WeightsIterator& weights);

    static long weight_count(int input_size, int hidden_size);

    // `frames` time steps: inputs holds input_size values per frame, frame after frame, and
    // hidden_states receives hidden_size values per frame in the same arrangement. Each frame's input
    // is read before its hidden state is written, so when input_size equals hidden_size the two may
    // be the same buffer.
    void process_block(const float* inputs, int frames, float* hidden_states);
    int get_hidden_size() const { return hidden_size; }

private:
    // Exact sigmoid and tanh (to float rounding) for any size, and specialised for common sizes.
    void run_exact(const float* inputs, int frames, float* hidden_states);
    using Block = void (LSTMCell::*)(const float*, int, float*);
    // The AVX2 register step for a hidden size; Inputs is the input count when it is fixed at
    // compile time (1, as every first layer has), or 0 for any.
    template <int Hidden> static Block fixed_block(int input_size);
    template <int Hidden, int Inputs> void run_fixed(const float* inputs, int frames, float* hidden_states);
    void run_fast_tanh(const float* inputs, int frames, float* hidden_states);
    void run_wide(const float* inputs, int frames, float* hidden_states);

    int input_size;
    int hidden_size;
    WideLstmBlock wide_block;  // null unless the AVX-512 step runs this layer
    int padded_hidden;  // H rounded up to whole SIMD vectors (16 floats for the wide step)
    // Each gate's rows start on a SIMD vector: rows are [i | f | g | o], padded_hidden each, with
    // zero weights in the padding. The candidate rows are stored doubled (see the constructor).
    CacheAlignedFloats gate_weights;  // column-major, 4 * padded_hidden per column, I + H columns
    CacheAlignedFloats gate_bias;  // 4 * padded_hidden
    CacheAlignedFloats input_and_hidden;
    CacheAlignedFloats gate_values;  // 4 * padded_hidden
    CacheAlignedFloats cell_state;  // padded_hidden, zero in the padding
    Block exact_block;
};

}  // namespace nam::lstm
