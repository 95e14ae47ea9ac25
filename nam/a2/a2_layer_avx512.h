#pragma once
// The A2 fast model's loops for eight channels on processors with AVX-512, in a
// translation unit of its own compiled for it. Signals are planar (one row of
// frames per channel), so a 16-float register holds one channel over 16 frames
// and each weight is a broadcast scalar: no lane shuffles between the
// multiply-adds.
// Audio thread: the kernels allocate nothing.
namespace nam::wavenet {

// One layer's weights, columns of eight outputs.
struct A2WideLayerWeights {
    const float* conv;  // [(tap * 8 + input) * 8 + output]
    const float* out;  // [input * 8 + output]
    const float* conv_bias;  // 8
    const float* mixin;  // 8
    const float* out_bias;  // 8
};

// Rows of eight channels, `stride` floats apart, frames contiguous within a row.
struct A2PlanarRows {
    float* first;
    long stride;
};

// As the AVX2 loop, per frame t:
//   Z(t) = LeakyReLU(bias + mixin x(t) + sum over taps j of W_j X(t - lag_j))
//   head_sum(t) += Z(t);  X(t) += out Z(t) + out_bias
// taps[j] points at channel 0 of the history at the block's first delayed frame; channel i is
// history_stride floats further. kernel_size is 6 or 15.
void a2_layer_avx512(const A2WideLayerWeights& weights, int kernel_size, const float* const* taps, long history_stride,
                     const float* x, A2PlanarRows head_sum, A2PlanarRows layer_input, int num_frames);

// y(t) = scale (bias + sum over taps j, channels i of weights[j * 8 + i] H_i(t - 15 + j)),
// taps as for the layers (16 of them).
void a2_head_avx512(const float* weights, float bias, float scale, const float* const* taps, long history_stride,
                    float* y, int num_frames);

}  // namespace nam::wavenet
