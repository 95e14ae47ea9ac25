#pragma once
// The downward triangle at the right end of a button that opens a menu, brighter while the
// button is hovered. Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

void drawDropDownArrow(juce::Graphics& g, const juce::Button& button, bool highlighted);

}  // namespace ZelvoUI
