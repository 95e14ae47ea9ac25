/*
 * Sends mouse input through the component's real window peer. The constructor puts the top-level
 * component on the desktop and the destructor removes it. press and release only set the held
 * buttons and then call moveTo, which converts the target's point into top-level coordinates and
 * hands it to the peer.
 */
#include "tests/ui/simulated_mouse.h"

#include <gtest/gtest.h>

namespace vantrel::test {

SimulatedMouse::SimulatedMouse(juce::Component& topLevelComponent)
    : topLevel(topLevelComponent)
{
    topLevel.addToDesktop(0);
    topLevel.setVisible(true);
    EXPECT_NE(topLevel.getPeer(), nullptr) << "no window peer to send mouse events through";
}

SimulatedMouse::~SimulatedMouse()
{
    topLevel.removeFromDesktop();
}

void SimulatedMouse::moveTo(juce::Component& target, juce::Point<float> position)
{
    auto* peer = topLevel.getPeer();
    // Without a peer the event is dropped; the constructor has already reported that case as a
    // failure.
    if (peer == nullptr)
        return;
    time += 1000;
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, topLevel.getLocalPoint(&target, position),
                           buttons, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           time);
}

void SimulatedMouse::press(juce::Component& target, juce::Point<float> position, juce::ModifierKeys button)
{
    buttons = button;
    moveTo(target, position);
}

void SimulatedMouse::release(juce::Component& target, juce::Point<float> position)
{
    buttons = {};
    moveTo(target, position);
}

}  // namespace vantrel::test
