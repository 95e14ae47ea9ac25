#pragma once
// A filmstrip switch with an optional caption image placed above, below, right or left of it.
// Message thread only; setting a caption allocates its image component.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/controls/toggle_switch_button.h"

namespace ZelvoUI {

class ToggleSwitchButtonContainer : public juce::Component {
public:
    enum CaptionPosition { captionAbove = 0, captionBelow = 1, captionRight = 2, captionLeft = 3 };

    ToggleSwitchButtonContainer();

    ToggleSwitchButton& getSwitch() noexcept { return toggleSwitch; }

    // Sets the switch's filmstrip; the container becomes a square as wide as the switch.
    void setSwitchImage(const juce::Image& image, juce::uint8 frameCount, juce::uint8 pressedFrame,
                        juce::uint8 onFrame);

    // Places the caption `gap` pixels from the switch and sizes the container round both; an
    // invalid image removes the caption.
    void setCaptionImage(const juce::Image& image, int position, int gap);

    bool getToggleState() const noexcept { return toggleSwitch.getToggleState(); }
    void addListener(juce::Button::Listener* listener) { toggleSwitch.addListener(listener); }

private:
    ToggleSwitchButton toggleSwitch;
    std::unique_ptr<juce::ImageComponent> caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleSwitchButtonContainer)
};

}  // namespace ZelvoUI
