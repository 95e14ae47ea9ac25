#pragma once
// Comparing parts of window photographs, to see that something on screen changed or was painted at all.
#include <juce_graphics/juce_graphics.h>

namespace vantrel::test {

// Whether two photographs differ anywhere inside the area.
bool differIn(const juce::Image& first, const juce::Image& second, juce::Rectangle<int> area);

// Whether every pixel has the same colour, as in a window that has not painted yet.
bool isOneColour(const juce::Image& image);

}  // namespace vantrel::test
