#pragma once
// One web request sent on a thread of its own: an HTTP POST with the request's parameters
// form-encoded in the body. The reply text (empty on any failure, and for a reply longer than
// maxReplyBytes, and for a server that does not answer within the deadlines) goes first to onDownloaded on the operation's thread, where slow follow-up work
// may run, then onFinished runs on the message thread.
// Message thread: start() and destruction. Allocates.
#include <functional>
#include <memory>

#include <juce_events/juce_events.h>

class OnlineOperation : private juce::Thread, private juce::Timer {
public:
    static constexpr int maxReplyBytes = 32768;

    // A server that accepts and then stays silent (or trickles) must not hold the request, and
    // with it the menu entry that started it, for ever.
    struct Deadlines {
        int connectMs = 10000;  // also the longest stretch with less than 100 bytes a second
        int totalMs = 30000;
    };

    OnlineOperation();
    explicit OnlineOperation(Deadlines deadlines);
    // Cancels the request in progress and waits for the thread.
    ~OnlineOperation() override;

    // Only one request at a time: callers start the next one after onFinished has run.
    void start(const juce::URL& request, std::function<void(const juce::String& reply)> onDownloaded,
               std::function<void()> onFinished);

    // For onDownloaded's follow-up work: true once the owner is going away.
    bool stopRequested() const { return threadShouldExit(); }

private:
    void run() override;
    void timerCallback() override;
    juce::String download();

    static constexpr int handOverDelayMs = 100;
    static constexpr int stopTimeoutMs = 10000;

    const Deadlines deadlines;
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> webStream;
    juce::URL request;
    std::function<void(const juce::String&)> onDownloaded;
    std::function<void()> onFinished;

    JUCE_DECLARE_NON_COPYABLE(OnlineOperation)
};
