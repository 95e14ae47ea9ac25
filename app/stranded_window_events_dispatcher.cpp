#include "app/stranded_window_events_dispatcher.h"

#include <vector>

// Declared by the framework for hosts that run its event loop themselves; not in its public headers.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace {

// Short enough that a stranded click or close request goes unnoticed by a person.
constexpr int checkIntervalMs = 50;

}  // namespace

StrandedWindowEventsDispatcher::StrandedWindowEventsDispatcher()
{
    startTimer(checkIntervalMs);
}

StrandedWindowEventsDispatcher::~StrandedWindowEventsDispatcher()
{
    stopTimer();
}

void StrandedWindowEventsDispatcher::timerCallback()
{
    // The callbacks are the X connection's, which dispatches what the library has queued, and the
    // message queue's, which delivers posted messages; neither waits when there is nothing.
    for (const int descriptor : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(descriptor);
}
