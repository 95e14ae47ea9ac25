#pragma once
// Hands objects built on another thread to the audio thread, where neither side ever waits
// for the other: a preempted publisher holds nothing the audio thread needs.
// - publishing side (one thread at a time, e.g. under the owner's mutex): publish(),
//   withdraw(), collect(), waiting(), last_taken(); whatever they hand back is freed by the
//   caller, off the audio thread;
// - audio thread: take(), current(). Wait-free (an exchange and two stores at most); it neither
//   allocates nor frees: the object take() replaces is parked until the publishing side
//   collects it, and until then take() leaves a newer object waiting and keeps the current one.
//   take() names its new object in last_taken() before it parks the old one, so nothing the
//   publishing side can collect is ever what last_taken() names.
// current() may also be used on another thread while the audio thread is not running.
#include <atomic>
#include <memory>

namespace nam {

// What take() does between its two stores: nothing. A test passes a policy that acts as the
// publishing side there, the moment a preempted audio thread would give it; take() is noexcept, so
// a policy must not throw.
struct NoPauseInTake {
    template <typename Handing> static void between_stores(Handing&) noexcept { }
};

template <typename T, typename PauseInTake = NoPauseInTake> class HandOver {
public:
    HandOver() = default;
    ~HandOver()
    {
        delete pending.load();
        delete retired.load();
        delete playing;
    }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // The next take() moves to object. Returns the object published earlier and never taken.
    std::unique_ptr<T> publish(std::unique_ptr<T> object)
    {
        return std::unique_ptr<T>(pending.exchange(object.release(), std::memory_order_acq_rel));
    }

    // Takes back the object waiting for take(), if any.
    std::unique_ptr<T> withdraw() { return std::unique_ptr<T>(pending.exchange(nullptr, std::memory_order_acq_rel)); }

    // Returns the object take() replaced, if any, so that the next take() may move on.
    std::unique_ptr<T> collect() { return std::unique_ptr<T>(retired.exchange(nullptr, std::memory_order_acq_rel)); }

    // The object waiting for take(), or null. It stays alive until the publishing side
    // publishes, withdraws or collects again (take() only moves it to current()).
    const T* waiting() const { return pending.load(std::memory_order_acquire); }

    // The object the audio thread took last, or null. It stays alive until the publishing side
    // next collects.
    const T* last_taken() const { return taken.load(std::memory_order_acquire); }

    // Audio thread: moves to the newest published object when there is one and the object it
    // replaces can be parked; returns the current object.
    T* take() noexcept
    {
        if (retired.load(std::memory_order_acquire) != nullptr)
            return playing;
        if (T* next = pending.exchange(nullptr, std::memory_order_acq_rel)) {
            // Named first: once parked, the replaced object may be collected and freed at once,
            // and last_taken() must no longer point at it.
            taken.store(next, std::memory_order_release);
            PauseInTake::between_stores(*this);
            retired.store(playing, std::memory_order_release);
            playing = next;
        }
        return playing;
    }

    T* current() const noexcept { return playing; }

private:
    std::atomic<T*> pending {nullptr};
    std::atomic<T*> retired {nullptr};
    std::atomic<const T*> taken {nullptr};
    T* playing = nullptr;
};

}  // namespace nam
