#pragma once
// The latest samples of one signal, for a reader off the audio thread (the tuner): a ring the
// audio thread writes each block into and any other thread copies the newest samples from.
// Audio thread: setSampleRate() is for prepare time; write() neither allocates, waits nor
// fails. One reader thread: copyLatest(). Lock-free: the samples are relaxed atomics, and the
// count of samples written, published after them, tells the reader what it may take; a
// second count, published before them, tells it whether the writer came round onto what it
// took while it copied.
#include <atomic>
#include <cstdint>
#include <memory>

class SampleTap {
public:
    // Enough for the tuner's window at 192 kHz, with room for the writer to run on while a
    // reader copies.
    static constexpr int capacity = 1 << 15;

    SampleTap();

    void setSampleRate(double rate) noexcept { sampleRate.store(rate, std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }

    void write(const float* samples, int count) noexcept;

    // Samples written so far, ever: tells a reader whether anything new came.
    std::uint64_t getWrittenCount() const noexcept { return written.load(std::memory_order_acquire); }
    // The newest count samples, oldest first; false when fewer have been written or the writer
    // overwrote them while they were copied (try again later).
    bool copyLatest(float* destination, int count) const noexcept;

private:
    std::unique_ptr<std::atomic<float>[]> ring;
    std::atomic<std::uint64_t> writing {0};
    std::atomic<std::uint64_t> written {0};
    std::atomic<double> sampleRate {0.0};
};
