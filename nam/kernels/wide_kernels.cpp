/*
 * Decides whether AVX-512 kernels are picked: a process-wide switch, on by default, combined with
 * a processor check compiled in only for x86-64 builds that enable the wide kernels.
 */
#include "nam/kernels/wide_kernels.h"

#include <atomic>

namespace nam::wide_kernels {
namespace {

std::atomic<bool> allowed {true};

}  // namespace

bool cpu_supports()
{
#if defined(__x86_64__) && defined(VANTREL_WIDE_KERNELS)
    // Queried on the first call only; later calls return the cached answer.
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return supported;
#else
    return false;
#endif
}

bool in_use()
{
    return allowed.load(std::memory_order_relaxed) && cpu_supports();
}

void allow(bool allowed_)
{
    allowed.store(allowed_, std::memory_order_relaxed);
}

}  // namespace nam::wide_kernels
