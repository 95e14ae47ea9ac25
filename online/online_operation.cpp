#include "online/online_operation.h"

OnlineOperation::OnlineOperation()
    : OnlineOperation(Deadlines {})
{ }

OnlineOperation::OnlineOperation(Deadlines requestDeadlines)
    : juce::Thread("Vantrel online request"), deadlines(requestDeadlines)
{ }

OnlineOperation::~OnlineOperation()
{
    signalThreadShouldExit();
    {
        // Cancelled rather than left to its deadlines, so that closing the window is prompt.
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
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) deadlines.totalMs;
    const auto pastDeadline = [giveUpAt] { return juce::Time::getMillisecondCounter() > giveUpAt; };
    juce::WebInputStream* stream = nullptr;
    {
        const juce::ScopedLock guard(streamLock);
        webStream = std::make_unique<juce::WebInputStream>(request, true);
        stream = webStream.get();
        // Below 100 bytes a second for this long the transfer is dropped, so a silent server
        // ends the request here and a trickling one is caught by the overall deadline.
        stream->withConnectionTimeout(deadlines.connectMs);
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
        if (count <= 0 || threadShouldExit() || stream->isError() || pastDeadline())
            break;
        bytesRead += count;
        if (bytesRead > maxReplyBytes)
            return {};
    }

    if (threadShouldExit() || stream->isError() || pastDeadline() || (lengthKnown && bytesRead < total))
        return {};
    return juce::String::fromUTF8(buffer, bytesRead);
}
