#pragma once
// The thread on which the processor's slots read, build and free their assets, so the audio
// thread never parses a file, allocates for a model or frees one. Each task is run when it
// wakes the loader and at least every 100 ms (to free what the audio thread swapped out).
// The loader's lock is never taken by the audio thread.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Work a slot does on the loader thread.
class BackgroundTask {
public:
    virtual ~BackgroundTask() = default;
    // Loader thread only.
    virtual void runPendingWork() = 0;

    // Installed by the loader that runs this task.
    void setWakeUp(std::function<void()> callback) { wakeUp = std::move(callback); }

protected:
    void wakeLoader() const
    {
        if (wakeUp)
            wakeUp();
    }

private:
    std::function<void()> wakeUp;
};

class BackgroundLoader {
public:
    // The tasks must outlive the loader: declare it after them.
    explicit BackgroundLoader(std::vector<BackgroundTask*> tasks);
    ~BackgroundLoader();
    BackgroundLoader(const BackgroundLoader&) = delete;
    BackgroundLoader& operator=(const BackgroundLoader&) = delete;

    void wake();

private:
    void run();

    std::vector<BackgroundTask*> tasks;
    std::mutex mutex;
    std::condition_variable condition;
    bool woken = false;
    bool stopping = false;
    std::thread thread;
};
