#pragma once
// A picture of part of the interface with callouts: labels joined to their targets by leader
// lines ending in a dot. A wide picture takes its labels in bands above and below (whichever is
// nearer the target), in as many rows as keep them apart; a tall one, such as a dialog of rows,
// takes them in a column on its right, each level with its target where there is room.
// Any thread; allocates.
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace VantrelGuide {

struct Callout {
    juce::Rectangle<int> target;  // in the picture's interface pixels
    juce::String label;
};

enum class CalloutPlacement { aboveAndBelow, right };

// picture: drawn at pixelDensity image pixels per interface pixel. The result, at the same
// density, is the picture on white with its labels around it.
juce::Image withCallouts(const juce::Image& picture, float pixelDensity, const std::vector<Callout>& callouts,
                         CalloutPlacement placement);

}  // namespace VantrelGuide
