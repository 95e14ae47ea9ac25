#pragma once
// Real-input FFT of one power-of-two size, on split (real, imaginary) spectra of size / 2 + 1 bins.
// Construction plans the transform and allocates its scratch (not on the audio thread);
// forward() and inverse() allocate nothing and may run on the audio thread. One instance is
// used by one thread at a time; instances of the same size share their plans.
#include <memory>

namespace nam::convolution {

class RealFft {
public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(RealFft&&) noexcept;
    RealFft& operator=(RealFft&&) noexcept;

    int size() const { return fft_size; }
    int bins() const { return fft_size / 2 + 1; }

    // Unscaled forward transform of `size()` samples into `bins()` real and imaginary parts.
    void forward(const float* samples, float* real, float* imaginary) noexcept;
    // Inverse transform of `bins()` bins into `size()` samples, unscaled (a round trip multiplies by size()).
    void inverse(const float* real, const float* imaginary, float* samples) noexcept;

    struct Plans;  // made once per size, shared by every instance of that size

private:
    struct AlignedFree {
        void operator()(void* pointer) const;
    };

    int fft_size = 0;
    const Plans* plans = nullptr;
    std::unique_ptr<float, AlignedFree> time_scratch;
    std::unique_ptr<float, AlignedFree> spectrum_scratch;  // interleaved complex bins
};

}  // namespace nam::convolution
