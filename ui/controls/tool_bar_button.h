#pragma once
// A toolbar button that draws one icon of a vertical strip of square icons, with a drop shadow,
// coloured by its state (pressed, hovered, active, normal, disabled).
// Message thread only; allocates nothing of its own after construction.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class ToolBarButton : public juce::Button {
public:
    ToolBarButton();

    void setImage(const juce::Image& image);
    void setIconIndex(int index);
    void setActive(bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image iconStrip;
    int iconIndex = 0;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToolBarButton)
};

}  // namespace ZelvoUI
