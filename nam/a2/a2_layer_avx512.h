#pragma once
// The A2 fast model's layer loop for eight channels on processors with AVX-512,
// in a translation unit of its own compiled for it. A 16-float register holds
// two frames, so each multiply-add serves both.
// Audio thread: the kernel allocates nothing.
namespace nam::wavenet {

// One layer's weights, columns of eight outputs.
struct A2WideLayerWeights {
    const float* conv;  // [(tap * 8 + input) * 8 + output]
    const float* out;  // [input * 8 + output]
    const float* conv_bias;  // 8
    const float* mixin;  // 8
    const float* out_bias;  // 8
};

// As the AVX2 loop, frames of eight floats:
//   Z(t) = LeakyReLU(bias + mixin x(t) + sum over taps j of W_j taps[j][t])
//   head_sum(t) += Z(t);  X(t) += out Z(t) + out_bias
// kernel_size is 6 or 15.
void a2_layer_avx512(const A2WideLayerWeights& weights, int kernel_size, const float* const* taps, const float* x,
                     float* head_sum, float* layer_input, int num_frames);

}  // namespace nam::wavenet
