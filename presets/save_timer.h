#pragma once
// When the settings store writes itself after a change: each change starts the timer again, and
// it calls back once on the message thread. The store runs a framework timer of its own; a test
// hands it one that it fires itself, so no test waits on the clock.
#include <functional>

#include <juce_events/juce_events.h>

namespace ZelvoSystem {

class SaveTimer {
public:
    virtual ~SaveTimer() = default;
    // Calls expired once, milliseconds from now, unless started again or stopped before.
    virtual void start(int milliseconds, std::function<void()> expired) = 0;
    virtual void stop() = 0;
};

// The store's own timer, on the framework's message thread.
class MessageThreadSaveTimer : public SaveTimer, private juce::Timer {
public:
    ~MessageThreadSaveTimer() override;
    void start(int milliseconds, std::function<void()> expired) override;
    void stop() override;

private:
    void timerCallback() override;

    std::function<void()> onExpiry;
};

}  // namespace ZelvoSystem
