#include "nam/convolution/real_fft.h"

#include <fftw3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace nam::convolution {

struct RealFft::Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace {

float* allocate_aligned(std::size_t floats)
{
    auto* pointer = static_cast<float*>(fftwf_malloc(floats * sizeof(float)));
    if (pointer == nullptr)
        throw std::bad_alloc();
    std::memset(pointer, 0, floats * sizeof(float));
    return pointer;
}

// FFTW's planner is not thread-safe, so every plan is made under one lock and kept for the life
// of the process (there is one pair per size, a handful in all). Executing a plan on other arrays
// of the same alignment is thread-safe, which is how the instances use them.
const RealFft::Plans& shared_plans(int size)
{
    static std::mutex planner_mutex;
    static std::map<int, RealFft::Plans> plans_by_size;
    std::lock_guard<std::mutex> lock(planner_mutex);
    auto found = plans_by_size.find(size);
    if (found != plans_by_size.end())
        return found->second;

    float* time = allocate_aligned(static_cast<std::size_t>(size));
    float* spectrum = allocate_aligned(static_cast<std::size_t>(size + 2));
    auto* complex_spectrum = reinterpret_cast<fftwf_complex*>(spectrum);
    RealFft::Plans plans;
    plans.forward = fftwf_plan_dft_r2c_1d(size, time, complex_spectrum, FFTW_ESTIMATE);
    plans.inverse = fftwf_plan_dft_c2r_1d(size, complex_spectrum, time, FFTW_ESTIMATE);
    fftwf_free(time);
    fftwf_free(spectrum);
    if (plans.forward == nullptr || plans.inverse == nullptr)
        throw std::runtime_error("Could not plan an FFT of size " + std::to_string(size));
    return plans_by_size.emplace(size, plans).first->second;
}

}  // namespace

void RealFft::AlignedFree::operator()(void* pointer) const
{
    fftwf_free(pointer);
}

RealFft::RealFft(int size)
    : fft_size(size)
{
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument("FFT size must be a power of two of at least 2");
    plans = &shared_plans(size);
    time_scratch.reset(allocate_aligned(static_cast<std::size_t>(size)));
    spectrum_scratch.reset(allocate_aligned(static_cast<std::size_t>(size + 2)));
}

RealFft::~RealFft() = default;
RealFft::RealFft(RealFft&&) noexcept = default;
RealFft& RealFft::operator=(RealFft&&) noexcept = default;

void RealFft::forward(const float* samples, float* real, float* imaginary) noexcept
{
    float* time = time_scratch.get();
    float* spectrum = spectrum_scratch.get();
    std::memcpy(time, samples, static_cast<std::size_t>(fft_size) * sizeof(float));
    fftwf_execute_dft_r2c(plans->forward, time, reinterpret_cast<fftwf_complex*>(spectrum));
    const int count = bins();
    for (int bin = 0; bin < count; ++bin) {
        real[bin] = spectrum[2 * bin];
        imaginary[bin] = spectrum[2 * bin + 1];
    }
}

void RealFft::inverse(const float* real, const float* imaginary, float* samples) noexcept
{
    float* time = time_scratch.get();
    float* spectrum = spectrum_scratch.get();
    const int count = bins();
    for (int bin = 0; bin < count; ++bin) {
        spectrum[2 * bin] = real[bin];
        spectrum[2 * bin + 1] = imaginary[bin];
    }
    // The complex-to-real transform overwrites its input, which is our own scratch.
    fftwf_execute_dft_c2r(plans->inverse, reinterpret_cast<fftwf_complex*>(spectrum), time);
    std::memcpy(samples, time, static_cast<std::size_t>(fft_size) * sizeof(float));
}

}  // namespace nam::convolution
