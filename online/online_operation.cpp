#include "online/online_operation.h"

OnlineOperation::OnlineOperation()
    : juce::Thread("Vantrel online request")
{ }

OnlineOperation::~OnlineOperation()
{
    signalThreadShouldExit();
    {
        // Without a timeout of its own, a request to a silent server would otherwise hold the
        // thread until the platform gives up.
        const juce::ScopedLock guard(streamLock);
        if (webStream != nullptr)
            webStream->cancel();
    }
    stopThread(stopTimeoutMs);
    stopTimer();
}

void OnlineOperation::start(const juce::URL& newRequest, std::function<void(const juce::String& reply)> newOnDownloaded,
                            std::function<void()> newOnFinished)
{
    jassert(!isTimerRunning());
    // A previous request has already handed over; its thread may only be finishing.
    waitForThreadToExit(stopTimeoutMs);
    request = newRequest;
    onDownloaded = std::move(newOnDownloaded);
    onFinished = std::move(newOnFinished);
    startThread();
}

void OnlineOperation::run()
{
    const auto reply = download();
    if (onDownloaded)
        onDownloaded(reply);
    startTimer(handOverDelayMs);
}

void OnlineOperation::timerCallback()
{
    stopTimer();
    // A copy: the callback may destroy this operation.
    auto finished = onFinished;
    if (finished)
        finished();
}

juce::String OnlineOperation::download()
{
    juce::WebInputStream* stream = nullptr;
    {
        const juce::ScopedLock guard(streamLock);
        webStream = std::make_unique<juce::WebInputStream>(request, true);
        stream = webStream.get();
    }
    // Checked after the stream is in place, so a stop requested meanwhile has either cancelled
    // it or is seen here.
    if (threadShouldExit() || !stream->connect(nullptr) || stream->isError())
        return {};

    const auto total = stream->getTotalLength();
    if (total > maxReplyBytes)
        return {};

    // One byte more than is kept, so a reply of unknown length that does not fit shows itself
    // without waiting for the rest.
    const bool lengthKnown = total >= 0;
    const int wanted = lengthKnown ? (int) total : maxReplyBytes + 1;
    juce::HeapBlock<char> buffer(juce::jmax(wanted, 1));
    int bytesRead = 0;
    while (lengthKnown ? bytesRead < total : !stream->isExhausted()) {
        const int count = stream->read(buffer + bytesRead, wanted - bytesRead);
        if (count <= 0 || threadShouldExit() || stream->isError())
            break;
        bytesRead += count;
        if (bytesRead > maxReplyBytes)
            return {};
    }

    if (threadShouldExit() || stream->isError() || (lengthKnown && bytesRead < total))
        return {};
    return juce::String::fromUTF8(buffer, bytesRead);
}
