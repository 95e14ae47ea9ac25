/*
 * Adds the complex product of two split spectra into a split accumulator, sixteen bins per AVX-512
 * register, using fused multiply-adds and masked loads and stores so that a count not divisible by
 * sixteen touches nothing past the arrays.
 */
#include "nam/convolution/spectral_multiply_add_avx512.h"

#include <immintrin.h>

namespace nam::convolution {

void spectral_multiply_add_avx512(float* accumulator_real, float* accumulator_imaginary, const float* signal_real,
                                  const float* signal_imaginary, const float* response_real,
                                  const float* response_imaginary, int count)
{
    // The bin count is a power of two plus one: the last bins go through a mask.
    for (int bin = 0; bin < count; bin += 16) {
        const int left = count - bin;
        // Example: count 33 leaves one bin on the third pass (bin 32), so the mask is 0x0001;
        // masked-off lanes load as zero and are never stored.
        const __mmask16 lanes = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1u);
        const __m512 sr = _mm512_maskz_loadu_ps(lanes, signal_real + bin);
        const __m512 si = _mm512_maskz_loadu_ps(lanes, signal_imaginary + bin);
        const __m512 rr = _mm512_maskz_loadu_ps(lanes, response_real + bin);
        const __m512 ri = _mm512_maskz_loadu_ps(lanes, response_imaginary + bin);
        __m512 real = _mm512_maskz_loadu_ps(lanes, accumulator_real + bin);
        __m512 imaginary = _mm512_maskz_loadu_ps(lanes, accumulator_imaginary + bin);
        // Real part is acc + sr·rr − si·ri and imaginary part is acc + sr·ri + si·rr, each as two
        // fused steps.
        real = _mm512_fnmadd_ps(si, ri, _mm512_fmadd_ps(sr, rr, real));
        imaginary = _mm512_fmadd_ps(si, rr, _mm512_fmadd_ps(sr, ri, imaginary));
        _mm512_mask_storeu_ps(accumulator_real + bin, lanes, real);
        _mm512_mask_storeu_ps(accumulator_imaginary + bin, lanes, imaginary);
    }
}

}  // namespace nam::convolution
