#pragma once
// Helpers for AVX-512 kernels that hold two frames of eight rows in one
// 16-float register ([frame t | frame t + 1]), so each multiply-add serves both.
// Include only from the *_avx512.cpp files, which are compiled for AVX-512;
// every name carries "avx512" so the instruction check can tell them apart.
// Audio thread: nothing here allocates.
#include <immintrin.h>

namespace nam::wide_kernels {

inline constexpr int kPairRows = 8;

// index[i] turns [frame a | frame b] into [a's row i eight times | b's row i eight times].
struct RowSpreadAvx512 {
    __m512i index[kPairRows];
    RowSpreadAvx512()
    {
        for (int i = 0; i < kPairRows; ++i)
            index[i] = _mm512_set_epi32(8 + i, 8 + i, 8 + i, 8 + i, 8 + i, 8 + i, 8 + i, 8 + i, i, i, i, i, i, i, i, i);
    }
};

// An eight-float column in both halves of a register.
inline __m512 column_twice_avx512(const float* column)
{
    return _mm512_broadcast_f32x8(_mm256_loadu_ps(column));
}

// Frames t and t + 1 of an eight-row array; the lanes of a missing second frame read as zero.
inline __m512 frame_pair_avx512(const float* frames, long t, __mmask16 lanes)
{
    return _mm512_maskz_loadu_ps(lanes, frames + t * kPairRows);
}

// [value at frame t eight times | value at frame t + 1 eight times], frames `stride` floats apart;
// zero in the upper half when there is no second frame.
inline __m512 scalar_pair_avx512(const float* values, long stride, long t, bool second)
{
    const __m256 first = _mm256_set1_ps(values[t * stride]);
    const __m256 next = second ? _mm256_set1_ps(values[(t + 1) * stride]) : _mm256_setzero_ps();
    return _mm512_insertf32x8(_mm512_castps256_ps512(first), next, 1);
}

}  // namespace nam::wide_kernels
