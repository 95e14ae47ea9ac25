#pragma once
// Runs the message loop of a test until a condition holds or a time limit passes.
#include <functional>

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

}  // namespace vantrel::test
