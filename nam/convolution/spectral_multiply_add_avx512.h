#pragma once
// The partitioned convolution's spectral multiply-add for AVX-512, in a
// translation unit of its own compiled for it; the convolver picks it when it
// is built and the processor has it. Spectra are split into real and imaginary
// arrays. Audio thread: allocates nothing.
namespace nam::convolution {

// accumulator[b] += signal[b] * response[b] (complex) for bins 0 .. count - 1.
void spectral_multiply_add_avx512(float* accumulator_real, float* accumulator_imaginary, const float* signal_real,
                                  const float* signal_imaginary, const float* response_real,
                                  const float* response_imaginary, int count);

}  // namespace nam::convolution
