// Interposes glibc's malloc family so that every allocation and every free, whether from
// operator new/delete, Eigen's aligned allocator or a C library, is seen. Sanitizers
// replace malloc with their own; interposing it there would hand their free()
// blocks they never allocated, so sanitizer builds leave malloc alone.
#include "tests/support/allocation_counter.h"

#include <cstdlib>

#if defined(VANTREL_SANITIZER) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VANTREL_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VANTREL_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef VANTREL_COUNTS_ALLOCATIONS
#define VANTREL_COUNTS_ALLOCATIONS 1
#endif

extern "C" {
void __libc_free(void*);
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t frees = 0;

inline void noteAllocation()
{
    if (counting)
        ++allocations;
}

// free(nullptr) does nothing, so it is not counted.
inline void noteFree(const void* pointer)
{
    if (counting && pointer != nullptr)
        ++frees;
}
}  // namespace

#if VANTREL_COUNTS_ALLOCATIONS
extern "C" {
void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
void free(void* pointer)
{
    noteFree(pointer);
    __libc_free(pointer);
}
void* realloc(void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size)
{
    noteAllocation();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr)
        return 12;  // ENOMEM
    *result = pointer;
    return 0;
}
}
#endif

namespace vantrel::test {

bool allocationCountingAvailable()
{
    return VANTREL_COUNTS_ALLOCATIONS != 0;
}

AllocationCounter::AllocationCounter()
    : startCount(allocations),
      startFrees(frees),
      wasCounting(counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = wasCounting;
}

std::size_t AllocationCounter::count() const
{
    return allocations - startCount;
}

std::size_t AllocationCounter::freeCount() const
{
    return frees - startFrees;
}

}  // namespace vantrel::test
