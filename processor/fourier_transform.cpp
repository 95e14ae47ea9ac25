/*
 * Builds the bit-reversal permutation and half the twiddle factors once. It then runs an iterative
 * radix-2 decimation-in-time transform in place. forward() and inverse() share transform(); the
 * inverse conjugates the twiddles and then divides by size.
 */
#include "processor/fourier_transform.h"

#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

FourierTransform::FourierTransform(int transformSize)
    : size(transformSize),
      bitReversed(static_cast<size_t>(transformSize)),
      twiddles(static_cast<size_t>(transformSize / 2))
{
    assert(size >= 2 && (size & (size - 1)) == 0);
    int bits = 0;
    // bits is log2(size): a size of 8 gives 3.
    while ((1 << bits) < size)
        ++bits;
    for (int i = 0; i < size; ++i) {
        int reversed = 0;
        for (int bit = 0; bit < bits; ++bit)
            reversed |= ((i >> bit) & 1) << (bits - 1 - bit);
        bitReversed[static_cast<size_t>(i)] = reversed;
    }
    for (int k = 0; k < size / 2; ++k)
        twiddles[static_cast<size_t>(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / size);
}

void FourierTransform::forward(std::complex<double>* data) const noexcept
{
    transform(data, false);
}

void FourierTransform::inverse(std::complex<double>* data) const noexcept
{
    transform(data, true);
    const double scale = 1.0 / size;
    for (int i = 0; i < size; ++i)
        data[i] *= scale;
}

void FourierTransform::transform(std::complex<double>* data, bool inverted) const noexcept
{
    for (int i = 0; i < size; ++i) {
        const int j = bitReversed[static_cast<size_t>(i)];
        // Swapping only when i < j moves each pair once; swapping again at the partner index would
        // undo it.
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (int span = 1; span < size; span *= 2) {
        // Each stage doubles the butterfly span, and a span-s stage uses every size/(2s)-th
        // twiddle: for size 8, span 1 uses only twiddle 0 and span 4 uses all four.
        const int twiddleStep = size / (2 * span);
        for (int start = 0; start < size; start += 2 * span) {
            for (int k = 0; k < span; ++k) {
                const auto& twiddle = twiddles[static_cast<size_t>(k * twiddleStep)];
                const auto w = inverted ? std::conj(twiddle) : twiddle;
                const auto odd = w * data[start + k + span];
                data[start + k + span] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
}
