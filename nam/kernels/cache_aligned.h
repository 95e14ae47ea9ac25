#pragma once
// Storage that the vector kernels stream through, starting on a cache line. A
// 64-byte load from a line boundary is one access and from anywhere else two,
// and where a plain vector's block starts changes from run to run with the
// heap's layout: an LSTM's step measured 1.6x slower when its weights started
// 16 bytes past a line. The kernels load unaligned, so this is speed only.
#include <cstddef>
#include <new>
#include <vector>

namespace nam {

inline constexpr std::size_t kCacheLineBytes = 64;

template <typename T> struct CacheAlignedAllocator {
    using value_type = T;

    CacheAlignedAllocator() = default;
    template <typename U> CacheAlignedAllocator(const CacheAlignedAllocator<U>&) noexcept { }

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t {kCacheLineBytes}));
    }
    void deallocate(T* values, std::size_t) noexcept { ::operator delete (values, std::align_val_t {kCacheLineBytes}); }

    template <typename U> bool operator==(const CacheAlignedAllocator<U>&) const noexcept { return true; }
};

using CacheAlignedFloats = std::vector<float, CacheAlignedAllocator<float>>;

}  // namespace nam
