#pragma once
// An on/off switch drawn from a filmstrip: one frame while pressed, one when on, frame 0
// otherwise. Message thread only; allocates nothing of its own after construction.
#include "ui/controls/toggle_button.h"

namespace ZelvoUI {

class ToggleSwitchButton : public ToggleButton {
public:
    ToggleSwitchButton() = default;

    // A vertical strip of `frameCount` frames; the switch takes the size of one frame.
    void setSwitchImage(const juce::Image& image, juce::uint8 frameCount, juce::uint8 pressedFrame,
                        juce::uint8 onFrame);

    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image switchImage;
    juce::uint8 frameCount = 1;
    juce::uint8 pressedFrame = 0;
    juce::uint8 onFrame = 0;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleSwitchButton)
};

}  // namespace ZelvoUI
