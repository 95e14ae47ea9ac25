#pragma once
// Mixin that gives a control a value bubble: shown while the control is touched or hovered,
// held, then faded out. The control inherits it next to its framework base and calls the
// hooks below from its mouse handlers.
// Message thread only; showing a bubble allocates it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/popup_bubble_component.h"

namespace ZelvoUI {

class PopupBubbleHandler {
public:
    // Where the bubble goes; none turns bubbles off for the control.
    enum Placement {
        none = 0,
        above = PopupBubbleComponent::above,
        below = PopupBubbleComponent::below,
        left = PopupBubbleComponent::left,
        right = PopupBubbleComponent::right,
    };

    virtual ~PopupBubbleHandler();

    virtual juce::Component& getBubbleOwner() = 0;
    virtual juce::String getBubbleText() = 0;

    void setBubblePlacement(int placement, int distance);
    void setShowBubbles(bool shouldShow);
    void showPopupBubble();

    // With a parent the bubble becomes its child; without one it is a desktop window of its own.
    void setBubbleParent(juce::Component* parent) noexcept { bubbleParent = parent; }

    PopupBubbleComponent* getBubble() const noexcept { return bubble.get(); }

protected:
    // Shows the bubble fully while the control is held.
    void showBubbleWhileHeld();
    void updateBubbleText();
    void holdBubbleAfterInteraction();
    void holdBubbleAfterMouseExit();
    // A mouse move over the control shows the bubble again, unless one just went away.
    void showBubbleOnHover();

    int holdAfterInteraction = 2000;
    int holdAfterMouseExit = 100;
    int fadeDuration = 250;
    int reshowGap = 50;

private:
    void deleteBubble();
    void holdBubble(int milliseconds);

    std::unique_ptr<PopupBubbleComponent> bubble;
    juce::Component* bubbleParent = nullptr;
    int placement = none;
    int distance = 0;
    double lastHideTime = 0.0;
    bool enabled = false;
};

}  // namespace ZelvoUI
