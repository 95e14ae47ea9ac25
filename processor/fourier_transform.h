#pragma once
// In-place complex fast Fourier transform of one power-of-two size, radix 2, in double precision.
// Any thread, one call at a time per object: the tables are built by the constructor (which
// allocates); transforms allocate nothing.
#include <complex>
#include <vector>

class FourierTransform {
public:
    // size: a power of two, at least 2.
    explicit FourierTransform(int size);

    int getSize() const noexcept { return size; }

    // data holds getSize() values. The inverse is scaled by 1 / size, so it undoes forward().
    void forward(std::complex<double>* data) const noexcept;
    void inverse(std::complex<double>* data) const noexcept;

private:
    void transform(std::complex<double>* data, bool inverted) const noexcept;

    int size;
    std::vector<int> bitReversed;
    // e^(-2πik/size) for k below size / 2.
    std::vector<std::complex<double>> twiddles;
};
