#pragma once
// Branch-free single-precision exp and tanh that the compiler can turn into
// SIMD code inside element loops (the platform's expf/tanhf are opaque calls,
// which keeps every activation loop scalar). Measured against std::exp and
// std::tanh over every float: see tests/nam/kernels/vector_math_test.cpp.
#include <bit>
#include <cstdint>
#include <cmath>

#include "nam/kernels/exp_polynomial.h"

namespace nam::vector_math {

// e^x for finite x. Inputs beyond the float range saturate: below -87.3 the
// result is about 1e-38 instead of a denormal or zero, above 88.3 about 2e38.
// NaN stays NaN.
inline float exp(float x)
{
    using namespace exp_polynomial;
    x = x > kHighestInput ? kHighestInput : x;
    x = x < kLowestInput ? kLowestInput : x;
    const float k = std::fma(x, kInverseLn2, kRoundingShift) - kRoundingShift;
    float r = std::fma(k, -kLn2High, x);
    r = std::fma(k, -kLn2Low, r);
    float p = kCoefficient7;
    p = std::fma(p, r, kCoefficient6);
    p = std::fma(p, r, kCoefficient5);
    p = std::fma(p, r, kCoefficient4);
    p = std::fma(p, r, kCoefficient3);
    p = std::fma(p, r, kCoefficient2);
    p = std::fma(p, r * r, r) + 1.0f;
    // NaN input gives NaN in p; k must still be a number for the cast to int to be defined.
    const float whole_k = k == k ? k : 0.0f;
    const auto exponent_bits = static_cast<uint32_t>(static_cast<int32_t>(whole_k) + 127) << 23;
    return p * std::bit_cast<float>(exponent_bits);
}

// tanh(x): an odd Taylor polynomial near zero, 1 - 2 / (e^2|x| + 1) elsewhere.
inline float tanh(float x)
{
    const float a = std::fabs(x);
    const float s = x * x;
    float p = -2.3912911424e-4f;
    p = std::fma(p, s, 5.9002744094e-4f);
    p = std::fma(p, s, -1.4558343871e-3f);
    p = std::fma(p, s, 3.5921280366e-3f);
    p = std::fma(p, s, -8.8632355299e-3f);
    p = std::fma(p, s, 2.1869488536e-2f);
    p = std::fma(p, s, -5.3968253968e-2f);
    p = std::fma(p, s, 1.3333333333e-1f);
    p = std::fma(p, s, -3.3333333333e-1f);
    const float near_zero = std::fma(p * s, x, x);

    // Past |x| = 9.1 the result rounds to 1 anyway; the cap keeps exp finite.
    const float capped = a > 10.0f ? 10.0f : a;  // NaN passes through
    const float far = 1.0f - 2.0f / (nam::vector_math::exp(2.0f * capped) + 1.0f);
    const float signed_far = std::copysign(far, x);
    return a < 0.55f ? near_zero : signed_far;
}

}  // namespace nam::vector_math
