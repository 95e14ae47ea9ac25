// Checks the vectorisable exp and tanh against the platform's expf and tanhf, in ulp.
#include "nam/kernels/vector_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Distance in representable floats, counting across zero.
int64_t ulp_distance(float a, float b)
{
    auto ordered = [](float value) {
        const auto bits = static_cast<int64_t>(std::bit_cast<int32_t>(value));
        // Positive floats keep their bit pattern. Negative ones map to INT32_MIN minus their bits,
        // so ordering follows value. For example -0.0 maps to 0, the same as +0.0, and the
        // smallest negative subnormal maps to -1.
        return bits < 0 ? int64_t {INT32_MIN} - bits : bits;
    };
    const int64_t difference = ordered(a) - ordered(b);
    return difference < 0 ? -difference : difference;
}

// Every 64th float pattern in [-limit, limit] (about 33 million inputs for 20).
template <typename Approximation, typename Exact>
int64_t worst_ulp(float limit, Approximation approximation, Exact exact)
{
    int64_t worst = 0;
    for (float sign : {1.0f, -1.0f}) {
        const auto last = std::bit_cast<uint32_t>(limit);
        // Steps through raw bit patterns from 0 to the pattern of `limit`, once per sign. The
        // negative pass starts at -0.0.
        for (uint32_t bits = 0; bits <= last; bits += 64) {
            const float x = sign * std::bit_cast<float>(bits);
            const int64_t distance = ulp_distance(approximation(x), exact(x));
            worst = distance > worst ? distance : worst;
        }
    }
    return worst;
}

TEST(VectorMath, TanhWithinTwoUlpOfTheLibrary)
{
    EXPECT_LE(worst_ulp(20.0f, nam::vector_math::tanh, [](float x) { return std::tanh(x); }), 2);
    EXPECT_EQ(nam::vector_math::tanh(0.0f), 0.0f);
    // Large inputs must saturate to exactly 1, not to 1 minus an ulp.
    EXPECT_EQ(nam::vector_math::tanh(1e30f), 1.0f);
    EXPECT_EQ(nam::vector_math::tanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE(std::isnan(nam::vector_math::tanh(std::numeric_limits<float>::quiet_NaN())));
}

TEST(VectorMath, ExpWithinOneUlpOfTheLibrary)
{
    // 87 keeps every input below ln(FLT_MAX) ≈ 88.7, where float exp would overflow to infinity.
    EXPECT_LE(worst_ulp(87.0f, nam::vector_math::exp, [](float x) { return std::exp(x); }), 1);
    EXPECT_EQ(nam::vector_math::exp(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(nam::vector_math::exp(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
