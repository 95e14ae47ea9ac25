#pragma once
// One row of the asset selector: a rounded field with the folder or asset name on the left
// and a menu arrow on the right. Drawing only. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

class AssetSelectorButton : public juce::TextButton {
public:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
