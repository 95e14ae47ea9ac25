#pragma once
// Counts heap allocations and frees (malloc family, and so operator new and
// delete) made by the calling thread while an AllocationCounter is alive. Used
// to prove that audio-thread code neither allocates nor frees once prepared.
// Sanitizer builds own malloc themselves, so there the counter is inert and
// tests of allocation-free code skip (VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING).
#include <cstddef>

#include <gtest/gtest.h>

namespace vantrel::test {

// False in sanitizer builds, where malloc is not interposed and count() stays 0.
bool allocationCountingAvailable();

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations seen on this thread since construction.
    std::size_t count() const;
    // Frees seen on this thread since construction.
    std::size_t freeCount() const;

private:
    std::size_t startCount;
    std::size_t startFrees;
    bool wasCounting;
};

}  // namespace vantrel::test

// First line of a test whose point is that nothing allocates.
#define VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING()                                                                     \
    if (!::vantrel::test::allocationCountingAvailable())                                                               \
    GTEST_SKIP() << "allocation counting is off in sanitizer builds"
