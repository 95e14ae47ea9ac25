#pragma once
// Runs the message loop of a test until a condition holds, or until what was queued has been
// delivered, within a time limit.
#include <functional>
#include <memory>

#include <juce_events/juce_events.h>

namespace vantrel::test {

// True when the condition came true within timeoutMs.
inline bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition()) {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// Runs the message loop until every message posted before the call has been delivered: the queue
// is first in, first out. Messages those post in turn may still wait.
inline bool deliverPendingMessages(int timeoutMs = 10000)
{
    auto delivered = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });
    return runMessageLoopUntil([delivered] { return *delivered; }, timeoutMs);
}

}  // namespace vantrel::test
