#include "ui/controls/toggle_button.h"

namespace ZelvoUI {

ToggleButton::ToggleButton()
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

}  // namespace ZelvoUI
