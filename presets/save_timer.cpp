/*
 * Framework-timer save timer: timerCallback stops the timer before calling onExpiry, so each start
 * fires the callback at most once.
 */
#include "presets/save_timer.h"

namespace ZelvoSystem {

MessageThreadSaveTimer::~MessageThreadSaveTimer()
{
    stopTimer();
}

void MessageThreadSaveTimer::start(int milliseconds, std::function<void()> expired)
{
    onExpiry = std::move(expired);
    startTimer(milliseconds);
}

void MessageThreadSaveTimer::stop()
{
    stopTimer();
}

void MessageThreadSaveTimer::timerCallback()
{
    stopTimer();
    if (onExpiry)
        onExpiry();
}

}  // namespace ZelvoSystem
