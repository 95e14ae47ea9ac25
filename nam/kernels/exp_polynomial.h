#pragma once
// The numbers of the engine's single-precision e^x: its input range, the split ln 2 of its
// argument reduction and its polynomial. The scalar exp (vector_math.h) and the LSTM steps'
// sigmoids, AVX2 and AVX-512, evaluate the same reduction and polynomial, each in its own
// instructions, and take every number from here. Constants only, so any file may include it.
namespace nam::exp_polynomial {

// Inputs are clamped to this range so that 2^k stays a normal float: below it e^x would be a
// denormal or zero, above it k would reach 128.
inline constexpr float kLowestInput = -87.3365447504f;
inline constexpr float kHighestInput = 88.3762626647949f;

// x = k ln 2 + r with k = round(x / ln 2) and |r| <= ln 2 / 2.
inline constexpr float kInverseLn2 = 1.44269504088896341f;
// Adding and removing 1.5 * 2^23 rounds a float to the nearest integer without a call.
inline constexpr float kRoundingShift = 12582912.0f;
// ln 2 = kLn2High + kLn2Low. kLn2High has nine significant bits, so k * kLn2High is exact and r
// keeps every bit the subtraction leaves.
inline constexpr float kLn2High = 0.693359375f;
inline constexpr float kLn2Low = -2.12194440e-4f;

// e^r = 1 + r + r^2 (kCoefficient2 + kCoefficient3 r + ... + kCoefficient7 r^5) for |r| <= ln 2 / 2;
// each kCoefficientN is close to 1 / N!.
inline constexpr float kCoefficient2 = 5.0000001201e-1f;
inline constexpr float kCoefficient3 = 1.6666665459e-1f;
inline constexpr float kCoefficient4 = 4.1665795894e-2f;
inline constexpr float kCoefficient5 = 8.3334519073e-3f;
inline constexpr float kCoefficient6 = 1.3981999507e-3f;
inline constexpr float kCoefficient7 = 1.9875691500e-4f;

}  // namespace nam::exp_polynomial
