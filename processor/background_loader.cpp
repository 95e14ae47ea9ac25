/*
 * Runs the slots' pending work on one thread: each task gets a wake-up hook, and the thread runs
 * every task, then sleeps until woken, stopped or 100 ms pass.
 */
#include "processor/background_loader.h"

#include <chrono>

BackgroundLoader::BackgroundLoader(std::vector<BackgroundTask*> loaderTasks)
    : tasks(std::move(loaderTasks))
{
    for (BackgroundTask* task : tasks)
        task->setWakeUp([this] { wake(); });
    thread = std::thread([this] { run(); });
}

BackgroundLoader::~BackgroundLoader()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    condition.notify_one();
    thread.join();
    for (BackgroundTask* task : tasks)
        task->setWakeUp(nullptr);
}

void BackgroundLoader::wake()
{
    {
        std::lock_guard lock(mutex);
        woken = true;
    }
    condition.notify_one();
}

void BackgroundLoader::run()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        // Cleared before the tasks run, so a wake during the run leaves it set and triggers
        // another pass at once.
        woken = false;
        lock.unlock();
        for (BackgroundTask* task : tasks)
            task->runPendingWork();
        lock.lock();
        condition.wait_for(lock, std::chrono::milliseconds(100), [this] { return woken || stopping; });
    }
}
