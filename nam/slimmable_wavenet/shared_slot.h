#pragma once
// A shared pointer handed between threads: every access takes a spin lock held only for a pointer
// copy or swap, and whatever a call replaces is released by the caller after the lock is dropped.
// Copying the pointer only bumps a reference count, so the audio thread may use the slot without
// allocating; it can only wait for another thread's few instructions inside the lock.
#include <atomic>
#include <memory>

namespace nam::slimmable_wavenet {

template <typename T>
class SharedSlot {
public:
    std::shared_ptr<T> exchange(std::shared_ptr<T> value)
    {
        lock();
        value.swap(pointer);
        unlock();
        return value;
    }

    std::shared_ptr<T> load() const
    {
        lock();
        std::shared_ptr<T> copy = pointer;
        unlock();
        return copy;
    }

    // The previous value is released here, outside the lock.
    void store(std::shared_ptr<T> value) { exchange(std::move(value)); }

    // Moves value in only when the slot is empty; returns whether it did.
    bool store_if_empty(std::shared_ptr<T>& value)
    {
        lock();
        const bool empty = pointer == nullptr;
        if (empty)
            pointer = std::move(value);
        unlock();
        return empty;
    }

private:
    void lock() const
    {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() const { busy.clear(std::memory_order_release); }

    mutable std::atomic_flag busy = ATOMIC_FLAG_INIT;
    std::shared_ptr<T> pointer;
};

}  // namespace nam::slimmable_wavenet
