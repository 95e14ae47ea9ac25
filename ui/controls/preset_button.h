#pragma once
// The toolbar's preset name: bold accent-coloured text on a dark shade, with a downward
// triangle at the right end that says a menu opens on click.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class PresetButton : public juce::TextButton {
public:
    using juce::TextButton::TextButton;

    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

}  // namespace ZelvoUI
