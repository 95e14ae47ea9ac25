#include "nam/kernels/cache_aligned.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace nam {
namespace {

bool on_cache_line(const float* values)
{
    return reinterpret_cast<std::uintptr_t>(values) % kCacheLineBytes == 0;
}

// The wide kernels' speed depends on it; a plain allocator gets it right only by chance, and
// only some of the time.
TEST(CacheAlignedFloats, EveryBlockStartsOnACacheLine)
{
    for (std::size_t size = 1; size <= 67; size += 3) {
        CacheAlignedFloats values(size, 1.0f);
        EXPECT_TRUE(on_cache_line(values.data())) << size;
        values.resize(size * 5);
        EXPECT_TRUE(on_cache_line(values.data())) << size;
        const CacheAlignedFloats copy = values;
        EXPECT_TRUE(on_cache_line(copy.data())) << size;
        EXPECT_EQ(copy, values);
    }
}

}  // namespace
}  // namespace nam
