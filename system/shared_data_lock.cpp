#include "system/shared_data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace ZelvoSystem {

namespace {

constexpr auto lockFileName = "Vantrel.lock";
constexpr std::chrono::milliseconds retryInterval {10};

// Once per process: a holder that goes without the lock each time would fill the log.
void logGoingOnUnlocked(const juce::File& file, const juce::String& reason)
{
    static std::atomic<bool> logged {false};
    if (!logged.exchange(true))
        juce::Logger::writeToLog("Shared data lock " + file.getFullPathName() + ": " + reason +
                                 "; going on without it, so running instances may overwrite each other's "
                                 "settings and presets.");
}

// No symbolic link is followed, and a planted FIFO cannot block the open. -1 unless the result
// is a regular file of this user.
int openOwnRegularFile(const juce::File& file)
{
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(),
                                  O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return -1;

    struct stat info { };
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

juce::File SharedDataLock::defaultFile(const juce::File& fallbackFolder)
{
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    struct stat info { };
    if (runtimeFolder != nullptr && juce::File::isAbsolutePath(runtimeFolder) && ::stat(runtimeFolder, &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return juce::File(runtimeFolder).getChildFile(lockFileName);

    return fallbackFolder.getChildFile(lockFileName);
}

SharedDataLock::SharedDataLock(const juce::File& lockFile, int maxWaitMs)
    : file(lockFile),
      maxWait(maxWaitMs)
{ }

SharedDataLock::~SharedDataLock()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool SharedDataLock::lockFile(std::chrono::steady_clock::time_point deadline)
{
    // A forked child shares its parent's open file, and with it the parent's flock: it opens
    // the file again to lock it for itself.
    if (descriptor >= 0 && descriptorOwner != ::getpid()) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (descriptor < 0) {
        descriptor = openOwnRegularFile(file);
        descriptorOwner = ::getpid();
    }
    if (descriptor < 0) {
        logGoingOnUnlocked(file, "not a regular file of this user, or it cannot be created");
        return false;
    }

    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return true;
        const int error = errno;
        if (error == EINTR)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (error != EWOULDBLOCK || now >= deadline) {
            logGoingOnUnlocked(file, error == EWOULDBLOCK ? "held elsewhere for too long" : "it cannot be locked");
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(retryInterval, deadline - now));
    }
}

SharedDataLock::ScopedHold::ScopedHold(SharedDataLock* lockToHold)
    : lock(lockToHold)
{
    if (lock == nullptr)
        return;

    // One deadline for both waits: for the other threads of this process, then for other processes.
    const auto deadline = std::chrono::steady_clock::now() + lock->maxWait;
    ownsMutex = lock->threadsMutex.try_lock_until(deadline);
    if (!ownsMutex) {
        logGoingOnUnlocked(lock->file, "held by another thread for too long");
        return;
    }
    if (lock->holds++ == 0)
        lock->fileLocked = lock->lockFile(deadline);
    locked = lock->fileLocked;
}

SharedDataLock::ScopedHold::~ScopedHold()
{
    if (!ownsMutex)
        return;
    if (--lock->holds == 0 && lock->fileLocked) {
        ::flock(lock->descriptor, LOCK_UN);
        lock->fileLocked = false;
    }
    lock->threadsMutex.unlock();
}

}  // namespace ZelvoSystem
