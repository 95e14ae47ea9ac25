#pragma once
// The user's mouse, headless: the top-level component goes on the desktop and each event enters
// through its window peer, so the component under the pointer and then its mouse listeners
// receive it in the framework's own order.
#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::test {

class SimulatedMouse {
public:
    explicit SimulatedMouse(juce::Component& topLevel);
    ~SimulatedMouse();

    // Positions are in the target's own coordinates; the target lies inside the top level.
    // A move between press and release is a drag.
    void moveTo(juce::Component& target, juce::Point<float> position);
    void press(juce::Component& target, juce::Point<float> position,
               juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    void release(juce::Component& target, juce::Point<float> position);

private:
    juce::Component& topLevel;
    juce::ModifierKeys buttons;
    // Each event a second after the last, so that presses never pair into double clicks.
    juce::int64 time = juce::Time::currentTimeMillis();

    JUCE_DECLARE_NON_COPYABLE(SimulatedMouse)
};

}  // namespace vantrel::test
