#pragma once
// A button showing a single-colour icon on a rounded background; the icon's colour shows the
// state. Message thread only; allocates nothing of its own after construction.
#include <juce_gui_basics/juce_gui_basics.h>

class CustomIconButton : public juce::Button {
public:
    CustomIconButton();

    // Only the image's alpha is drawn, filled with the state's colour.
    void setImage(const juce::Image& image, juce::RectanglePlacement placement = juce::RectanglePlacement::centred);

    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image icon;
    juce::RectanglePlacement iconPlacement = juce::RectanglePlacement::centred;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomIconButton)
};
