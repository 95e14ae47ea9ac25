#pragma once
// The lock that one user's running instances take around the files they share: the settings
// file, the presets folder and the record of running instances. It is an flock on a file of the
// user's own, in $XDG_RUNTIME_DIR or else the settings folder, where no other account can plant
// one; even so the file is never reached through a symbolic link and is used only when it is a
// regular file of this user. Waits are bounded: when the lock cannot be had in time (a holder
// that hangs, a file that cannot be used) the holder goes on without it, and the log says so
// once per process.
// Any thread but the audio thread: a hold may wait up to the bound and does file I/O. One object
// serves all the threads of a process and orders them with a mutex of its own, since an flock
// belongs to the open file and cannot tell a process's threads apart. Holds nest on one thread.
#include <sys/types.h>

#include <chrono>
#include <mutex>

#include <juce_core/juce_core.h>

namespace ZelvoSystem {

class SharedDataLock {
public:
    static constexpr int defaultWaitMs = 3000;

    // "Vantrel.lock" in $XDG_RUNTIME_DIR when that is a folder only this user can write, else
    // in fallbackFolder.
    static juce::File defaultFile(const juce::File& fallbackFolder);

    explicit SharedDataLock(const juce::File& lockFile, int maxWaitMs = defaultWaitMs);
    ~SharedDataLock();

    // Holds the lock from construction to destruction. A null lock holds nothing.
    class ScopedHold {
    public:
        explicit ScopedHold(SharedDataLock* lockToHold);
        ~ScopedHold();

        // False when the hold goes on without the lock: the wait ran out or the file is unusable.
        bool isLocked() const { return locked; }

    private:
        SharedDataLock* lock;
        bool ownsMutex = false;
        bool locked = false;

        JUCE_DECLARE_NON_COPYABLE(ScopedHold)
    };

private:
    // Called with the mutex held, by the first of a thread's nested holds.
    bool lockFile(std::chrono::steady_clock::time_point deadline);

    const juce::File file;
    const std::chrono::milliseconds maxWait;
    std::recursive_timed_mutex threadsMutex;
    // Guarded by threadsMutex.
    int descriptor = -1;
    pid_t descriptorOwner = 0;
    int holds = 0;
    bool fileLocked = false;

    JUCE_DECLARE_NON_COPYABLE(SharedDataLock)
};

}  // namespace ZelvoSystem
