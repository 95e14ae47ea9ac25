#pragma once
// Comparing parts of window photographs, to see that something on screen changed.
#include <juce_graphics/juce_graphics.h>

namespace vantrel::test {

// Whether two photographs differ anywhere inside the area.
bool differIn(const juce::Image& first, const juce::Image& second, juce::Rectangle<int> area);

}  // namespace vantrel::test
