#pragma once
// Counts heap allocations (malloc family, and so operator new) made by the
// calling thread while an AllocationCounter is alive. Used to prove that
// audio-thread code allocates nothing once it is prepared.
#include <cstddef>

namespace vantrel::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations seen on this thread since construction.
    std::size_t count() const;

private:
    std::size_t startCount;
    bool wasCounting;
};

}  // namespace vantrel::test
