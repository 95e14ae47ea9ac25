#pragma once
// AVX-512 versions of the convolution blocks' inner loops (products, depthwise
// taps, column sums), compiled in a translation unit of their own; layers/conv.cpp
// and the WaveNet layer pick them when a block is built and the processor has them.
// Only raw pointers cross this interface, so no Eigen code is compiled for
// AVX-512. Matrices are column-major: frames (or weight columns) are `stride`
// floats apart. Audio thread: nothing here allocates.
namespace nam::conv_kernels {

// Blocks with fewer output rows (per group) keep the baseline loops: a few
// lanes of a register gain nothing, and their masked stores cost more.
inline constexpr int kWideMinimumRows = 8;

// A sum of products over one block of frames:
//   out(:, t) = bias + sum over terms k of W_k inputs_k(:, t)
// W_k is rows x cols; every inputs_k has cols rows. For multiply_avx512 the
// weights' rows are padded with zeros to a multiple of 16 (weight_stride), so
// its inner loop loads whole registers: a masked load there makes GCC write
// every sum back to memory on each input.
struct ProductTerms {
    int rows;
    int cols;
    int terms;
    const float* const* weights;
    long weight_stride;
    const float* const* inputs;
    long input_stride;
    const float* bias;  // rows floats, or null
};

void multiply_avx512(const ProductTerms& product, float* out, long out_stride, int num_frames);

// The depthwise form: W_k is a diagonal given as `rows` floats, inputs have `rows` rows.
void multiply_depthwise_avx512(const ProductTerms& product, float* out, long out_stride, int num_frames);

// sum(:, t) += part(:, t) for rows x num_frames.
void add_columns_avx512(float* sum, long sum_stride, const float* part, long part_stride, int rows, int num_frames);

}  // namespace nam::conv_kernels
