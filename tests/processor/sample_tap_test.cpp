// Sample tap: the newest samples in order across the ring's wrap, too few or a block longer
// than the ring, and a reader copying while the writer runs never takes a torn window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "processor/sample_tap.h"

namespace {

// Samples that count up, so a copy shows where each came from.
std::vector<float> countingFrom(int first, int count)
{
    std::vector<float> samples(static_cast<size_t>(count));
    std::iota(samples.begin(), samples.end(), static_cast<float>(first));
    return samples;
}

bool countsUpByOne(const std::vector<float>& samples)
{
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i] != samples[i - 1] + 1.0f)
            return false;
    return true;
}

TEST(SampleTap, CopiesTheNewestSamplesOldestFirst)
{
    SampleTap tap;
    std::vector<float> copy(100);
    EXPECT_FALSE(tap.copyLatest(copy.data(), 100)) << "nothing written yet";

    // Blocks of 1000 until the ring has wrapped round more than once.
    int written = 0;
    for (; written < 3 * SampleTap::capacity; written += 1000) {
        const auto block = countingFrom(written, 1000);
        tap.write(block.data(), 1000);
    }
    EXPECT_EQ(tap.getWrittenCount(), static_cast<std::uint64_t>(written));
    ASSERT_TRUE(tap.copyLatest(copy.data(), 100));
    EXPECT_EQ(copy.front(), static_cast<float>(written - 100));
    EXPECT_TRUE(countsUpByOne(copy));

    std::vector<float> whole(SampleTap::capacity);
    ASSERT_TRUE(tap.copyLatest(whole.data(), SampleTap::capacity));
    EXPECT_EQ(whole.back(), static_cast<float>(written - 1));
    EXPECT_TRUE(countsUpByOne(whole));
    EXPECT_FALSE(tap.copyLatest(whole.data(), SampleTap::capacity + 1));

    // A block longer than the ring leaves its newest samples.
    const auto longBlock = countingFrom(0, SampleTap::capacity + 500);
    tap.write(longBlock.data(), static_cast<int>(longBlock.size()));
    ASSERT_TRUE(tap.copyLatest(copy.data(), 100));
    EXPECT_EQ(copy.back(), longBlock.back());
    EXPECT_TRUE(countsUpByOne(copy));
}

TEST(SampleTap, AReaderBesideTheWriterNeverTakesATornWindow)
{
    // Small blocks in quick bursts until the reader is done: the reader often finds the writer
    // lapping the window it copies, and must then say so rather than hand over a mixture. The
    // samples count up to 4 000 000 and start again.
    SampleTap tap;
    std::atomic<bool> readerDone {false};
    std::thread writer([&] {
        std::vector<float> block(64);
        for (int start = 0; !readerDone.load(); start = (start + 64) % 4'000'000) {
            std::iota(block.begin(), block.end(), static_cast<float>(start));
            tap.write(block.data(), 64);
            if (start % 1024 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    while (tap.getWrittenCount() < static_cast<std::uint64_t>(SampleTap::capacity))
        std::this_thread::yield();
    int copies = 0;
    bool torn = false;
    std::vector<float> window;
    for (int attempt = 0; attempt < 2000 && !torn; ++attempt) {
        // Now a short window, which mostly comes whole, now one the writer mostly laps.
        window.resize(attempt % 2 == 0 ? SampleTap::capacity / 16 : SampleTap::capacity - 64);
        if (!tap.copyLatest(window.data(), static_cast<int>(window.size())))
            continue;
        ++copies;
        for (size_t i = 1; i < window.size() && !torn; ++i)
            torn = window[i] != 0.0f && window[i] != window[i - 1] + 1.0f;  // 0: the count starts again
    }
    readerDone = true;
    writer.join();
    EXPECT_FALSE(torn) << "copy " << copies << " mixed two passes of the writer";
    EXPECT_GT(copies, 0);
}

}  // namespace
