#pragma once
// A toggle button with a value bubble whose text its owner sets ("On", "Off").
// Message thread only; allocates only the bubble while one is shown.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controls/popup_bubble_handler.h"

namespace ZelvoUI {

class ToggleButton : public juce::ToggleButton {
public:
    ToggleButton();

    void setBubbleText(const juce::String& text) { bubbleText = text; }
    const juce::String& getBubbleText() const noexcept { return bubbleText; }
    PopupBubbleHandler& getBubbleHandler() noexcept { return bubbleHandler; }

private:
    juce::String bubbleText;
    PopupBubbleHandler bubbleHandler {*this, [this] { return bubbleText; }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleButton)
};

}  // namespace ZelvoUI
