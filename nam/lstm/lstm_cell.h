#pragma once
// One LSTM layer stepped one sample at a time. Gate rows are grouped input, forget, cell
// candidate, output (H rows each). Audio thread: process() allocates nothing.
#include <vector>

#include "nam/weights.h"

namespace nam::lstm {

class LSTMCell {
public:
    // Reads, in file order: the 4H x (I + H) gate matrix row by row (input columns first), the 4H
    // gate biases, the initial hidden state (H) and the initial cell state (H).
    LSTMCell(int input_size, int hidden_size, WeightsIterator& weights);

    static long weight_count(int input_size, int hidden_size);

    // One time step on `input` (input_size values); the new hidden state is get_hidden().
    void process(const float* input);
    const float* get_hidden() const { return input_and_hidden.data() + input_size; }
    int get_hidden_size() const { return hidden_size; }

private:
    int input_size;
    int hidden_size;
    int padded_rows;                   // 4H rounded up to whole SIMD vectors
    std::vector<float> gate_weights;   // column-major, padded_rows per column, I + H columns
    std::vector<float> gate_bias;      // padded_rows
    std::vector<float> input_and_hidden;
    std::vector<float> gate_values;    // padded_rows
    std::vector<float> cell_state;
};

}  // namespace nam::lstm
