#pragma once
// Hands on window-system events that wait unseen in the X client library's queue. The framework
// reads events only when the X connection becomes readable, but every request that waits for a
// reply (the framework makes many, such as asking whether a window is minimised) also moves the
// events that arrived before the reply into the library's queue, where they wait until some later
// event arrives: a close request sent as the window showed was seen to wait for ever. A timer
// runs the event-loop callbacks now and then; each reads only what is already there.
// Message thread only.
#include <juce_events/juce_events.h>

class StrandedWindowEventsDispatcher : private juce::Timer {
public:
    StrandedWindowEventsDispatcher();
    ~StrandedWindowEventsDispatcher() override;

private:
    void timerCallback() override;
};
