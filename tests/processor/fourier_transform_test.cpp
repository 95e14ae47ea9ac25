// Fourier transform: the forward transform against a plain discrete Fourier sum, and the
// inverse undoing it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "processor/fourier_transform.h"
#include "tests/support/noise.h"

TEST(FourierTransform, MatchesThePlainSumAndInvertsForEverySize)
{
    // Three power-of-two sizes, each with its real and imaginary parts drawn from differently
    // seeded noise.
    for (const int size : {2, 8, 64}) {
        const auto real = vantrel::test::uniformNoise(static_cast<size_t>(size), 1);
        const auto imaginary = vantrel::test::uniformNoise(static_cast<size_t>(size), 2);
        std::vector<std::complex<double>> input(static_cast<size_t>(size));
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = {real[i], imaginary[i]};

        auto data = input;
        const FourierTransform transform(size);
        transform.forward(data.data());
        for (int k = 0; k < size; ++k) {
            std::complex<double> expected;
            // The reference is X[k] = Σ x[n]·e^(-2πikn/N), so the forward transform must use the
            // negative exponent and apply no scaling.
            for (int n = 0; n < size; ++n)
                expected += input[static_cast<size_t>(n)] * std::polar(1.0, -2.0 * std::numbers::pi * k * n / size);
            ASSERT_NEAR(std::abs(data[static_cast<size_t>(k)] - expected), 0.0, 1e-12) << size << " bin " << k;
        }

        // The inverse is compared straight against the input, so it must carry the 1/N factor that
        // the unscaled forward transform leaves out.
        transform.inverse(data.data());
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(std::abs(data[i] - input[i]), 0.0, 1e-14) << size << " sample " << i;
    }
}
