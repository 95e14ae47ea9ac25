#pragma once
// A toggle button with a value bubble whose text its owner sets ("On", "Off").
// Message thread only; allocates only the bubble while one is shown.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/popup_bubble_handler.h"

namespace ZelvoUI {

class ToggleButton : public juce::ToggleButton, public PopupBubbleHandler {
public:
    ToggleButton() = default;

    void setBubbleText(const juce::String& text) { bubbleText = text; }

    juce::Component& getBubbleOwner() override { return *this; }
    juce::String getBubbleText() override { return bubbleText; }

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    juce::String bubbleText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleButton)
};

}  // namespace ZelvoUI
