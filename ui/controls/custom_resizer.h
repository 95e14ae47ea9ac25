#pragma once
// The handle in the editor's bottom-right corner that scales the whole interface: dragging it
// reports a new scale, kept between the first and last of the Theme's scale steps, and
// releasing it reports the final scale for storing.
// Message thread only. Allocates nothing while dragging.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ZelvoUI {

class CustomResizer : public juce::Component {
public:
    // Called with (scale, store): store is false while dragging and true on release.
    using ScaleCallback = std::function<void(float scale, bool store)>;

    CustomResizer(juce::Component& target, ScaleCallback onScale);

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    juce::Component::SafePointer<juce::Component> target;
    juce::Rectangle<int> targetBoundsAtDragStart;
    float startScale = 1.0f;
    float currentScale = 1.0f;
    ScaleCallback onScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomResizer)
};

}  // namespace ZelvoUI
