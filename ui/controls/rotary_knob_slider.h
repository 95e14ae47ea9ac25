#pragma once
// The product's knob: a rotary slider drawn from a filmstrip of 128 frames, dragged with
// velocity, with a value bubble. After a drag the mouse pointer goes back to where it started.
// Message thread only; allocates only the bubble while one is shown.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui/controls/popup_bubble_handler.h"

namespace ZelvoUI {

class RotaryKnobSlider : public juce::Slider {
public:
    static constexpr int frameCount = 128;

    RotaryKnobSlider();

    // A vertical strip of frameCount square frames; the knob takes the frame's size.
    void setKnobImage(const juce::Image& image);

    // The value as the bubble shows it, with the slider's suffix.
    juce::String getBubbleText();
    PopupBubbleHandler& getBubbleHandler() noexcept { return bubbleHandler; }

    void paint(juce::Graphics& g) override;
    // The pointer hides while the knob turns and comes back where the drag started.
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // A right-click (or Ctrl-click) then opens the owner's menu instead of turning the knob.
    std::function<void()> onPopupMenuClick;

protected:
    // Puts the mouse pointer at a screen position.
    virtual void movePointerTo(juce::Point<float> screenPosition);

private:
    juce::Image knobImage;
    juce::Point<float> dragStartScreenPosition;
    PopupBubbleHandler bubbleHandler {*this, [this] { return getBubbleText(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RotaryKnobSlider)
};

}  // namespace ZelvoUI
