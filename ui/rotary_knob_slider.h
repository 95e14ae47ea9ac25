#pragma once
// The product's knob: a rotary slider drawn from a filmstrip of 128 frames, dragged with
// velocity, with a value bubble. After a drag the mouse pointer goes back to where it started.
// Message thread only; allocates only the bubble while one is shown.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/popup_bubble_handler.h"

namespace ZelvoUI {

class RotaryKnobSlider : public juce::Slider, public PopupBubbleHandler {
public:
    static constexpr int frameCount = 128;

    RotaryKnobSlider();

    // A vertical strip of frameCount square frames; the knob takes the frame's size.
    void setKnobImage(const juce::Image& image);

    juce::Component& getBubbleOwner() override { return *this; }
    juce::String getBubbleText() override;

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

protected:
    // Puts the mouse pointer at a screen position.
    virtual void movePointerTo(juce::Point<float> screenPosition);

private:
    juce::Image knobImage;
    juce::Point<float> dragStartScreenPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RotaryKnobSlider)
};

}  // namespace ZelvoUI
