/*
 * Keeps a ring of the newest samples. The writer stores each block at the running count masked to
 * the ring size, announcing the block's end first in writing and then, after the samples, in
 * written. The reader copies the count samples that end at written, then checks that writing has
 * not moved more than capacity past the copy's start.
 */
#include "processor/sample_tap.h"

namespace {

// capacity is a power of two (1 << 15), so masking with capacity − 1 equals taking the remainder.
constexpr std::uint64_t ringMask = SampleTap::capacity - 1;

}  // namespace

SampleTap::SampleTap()
    : ring(new std::atomic<float>[capacity])
{
    for (int i = 0; i < capacity; ++i)
        ring[i].store(0.0f, std::memory_order_relaxed);
}

void SampleTap::write(const float* samples, int count) noexcept
{
    // Of a block longer than the ring, only the newest samples fit.
    const int skipped = count > capacity ? count - capacity : 0;
    const auto start = written.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(skipped);
    const auto end = start + static_cast<std::uint64_t>(count - skipped);
    // Paired with the reader's acquire fence: a reader that loaded any sample of this block also
    // sees writing at least at end.
    writing.store(end, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = skipped; i < count; ++i)
        ring[(start + static_cast<std::uint64_t>(i - skipped)) & ringMask].store(samples[i], std::memory_order_relaxed);
    written.store(end, std::memory_order_release);
}

bool SampleTap::copyLatest(float* destination, int count) const noexcept
{
    if (count <= 0 || count > capacity)
        return false;
    const auto end = written.load(std::memory_order_acquire);
    if (end < static_cast<std::uint64_t>(count))
        return false;
    const auto start = end - static_cast<std::uint64_t>(count);
    for (int i = 0; i < count; ++i)
        destination[i] = ring[(start + static_cast<std::uint64_t>(i)) & ringMask].load(std::memory_order_relaxed);
    // Whatever the writer had begun by the time of the copy's last load shows here.
    std::atomic_thread_fence(std::memory_order_acquire);
    // With start at 100000 and capacity 32768, the copy holds as long as writing is at most
    // 132768; beyond that, the writer may have reached slots that were copied.
    return writing.load(std::memory_order_relaxed) - start <= static_cast<std::uint64_t>(capacity);
}
