#pragma once
// The LSTM layer's steps for processors with AVX-512, in a translation unit of
// its own compiled for it. Gate rows as in LSTMCell, with each gate padded to
// a multiple of 16 rows so every gate fills whole 16-float registers.
// Audio thread: the step allocates nothing.
namespace nam::lstm {

inline constexpr int kWideLanes = 16;

// `frames` steps: inputs holds input_size values per frame; joined is the
// input followed by the hidden state, with room for the state's padding to
// whole registers; hidden_states receives hidden_size values per frame.
using WideLstmBlock = void (*)(const float* gate_weights, const float* gate_bias, const float* inputs, int input_size,
                               int frames, float* joined, float* cell, float* hidden_states);

// Null for hidden sizes without a wide step (the AVX2 step serves them).
WideLstmBlock avx512_lstm_block(int hidden_size);

}  // namespace nam::lstm
