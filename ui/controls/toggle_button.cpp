/*
 * Routes a right-click or Ctrl-click to onPopupMenuClick when it is set; press, drag and release
 * of such a click all skip the base button, so it never toggles.
 */
#include "ui/controls/toggle_button.h"

namespace ZelvoUI {

ToggleButton::ToggleButton()
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void ToggleButton::mouseDown(const juce::MouseEvent& event)
{
    if (opensMenu(event))
        onPopupMenuClick();
    else
        juce::ToggleButton::mouseDown(event);
}

void ToggleButton::mouseDrag(const juce::MouseEvent& event)
{
    if (!opensMenu(event))
        juce::ToggleButton::mouseDrag(event);
}

void ToggleButton::mouseUp(const juce::MouseEvent& event)
{
    if (!opensMenu(event))
        juce::ToggleButton::mouseUp(event);
}

}  // namespace ZelvoUI
