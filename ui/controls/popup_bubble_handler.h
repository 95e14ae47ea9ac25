#pragma once
// A control's value bubble: shown while the control is pressed or hovered, held, then faded
// out. The control owns one, built with the control and the source of the bubble's text; it
// registers itself as the control's mouse listener, so it hears each mouse event after the
// control's own handler has run.
// Message thread only; showing a bubble allocates it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "ui/controls/popup_bubble_component.h"

namespace ZelvoUI {

class PopupBubbleHandler : public juce::MouseListener {
public:
    // Where the bubble goes; none turns bubbles off for the control.
    enum Placement {
        none = 0,
        above = PopupBubbleComponent::above,
        below = PopupBubbleComponent::below,
        left = PopupBubbleComponent::left,
        right = PopupBubbleComponent::right,
    };

    PopupBubbleHandler(juce::Component& control, std::function<juce::String()> bubbleText);
    ~PopupBubbleHandler() override;

    void setBubblePlacement(int placement, int distance);
    void setShowBubbles(bool shouldShow);
    void showPopupBubble();

    // With a parent the bubble becomes its child; without one it is a desktop window of its own.
    void setBubbleParent(juce::Component* parent) noexcept { bubbleParent = parent; }

    PopupBubbleComponent* getBubble() const noexcept { return bubble.get(); }

    // A move over the control shows the bubble again, unless one just went away.
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    // Fully shown while an enabled control is held.
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    static constexpr int holdAfterInteraction = 2000;
    static constexpr int holdAfterMouseExit = 100;
    static constexpr int fadeDuration = 250;
    static constexpr int reshowGap = 50;

    void updateBubbleText();
    void holdBubble(int milliseconds);
    void deleteBubble();

    juce::Component& control;
    std::function<juce::String()> bubbleText;
    std::unique_ptr<PopupBubbleComponent> bubble;
    juce::Component* bubbleParent = nullptr;
    int placement = none;
    int distance = 0;
    double lastHideTime = 0.0;
    bool enabled = false;

    JUCE_DECLARE_NON_COPYABLE(PopupBubbleHandler)
};

}  // namespace ZelvoUI
