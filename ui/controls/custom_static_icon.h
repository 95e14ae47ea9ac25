#pragma once
// A single-colour icon on a rounded background, for labelling a row of controls.
// Message thread only; allocates nothing of its own.
#include <juce_gui_basics/juce_gui_basics.h>

class CustomStaticIcon : public juce::ImageComponent {
public:
    CustomStaticIcon() = default;

    // Only the image's alpha is drawn, in the dim text colour.
    void paint(juce::Graphics& g) override;
};
