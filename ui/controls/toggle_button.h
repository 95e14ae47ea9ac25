#pragma once
// A toggle button with a value bubble whose text its owner sets ("On", "Off").
// Message thread only; allocates only the bubble while one is shown.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui/controls/popup_bubble_handler.h"

namespace ZelvoUI {

class ToggleButton : public juce::ToggleButton {
public:
    ToggleButton();

    void setBubbleText(const juce::String& text) { bubbleText = text; }
    const juce::String& getBubbleText() const noexcept { return bubbleText; }
    PopupBubbleHandler& getBubbleHandler() noexcept { return bubbleHandler; }

    // A right-click (or Ctrl-click) then opens the owner's menu instead of toggling.
    std::function<void()> onPopupMenuClick;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    bool opensMenu(const juce::MouseEvent& event) const { return onPopupMenuClick && event.mods.isPopupMenu(); }

    juce::String bubbleText;
    PopupBubbleHandler bubbleHandler {*this, [this] { return bubbleText; }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleButton)
};

}  // namespace ZelvoUI
