#pragma once
// Comparing parts of window photographs, to see that something on screen changed or was painted
// at all, and keeping them for a person to look at.
#include <juce_graphics/juce_graphics.h>

namespace vantrel::test {

// Whether two photographs differ anywhere inside the area.
bool differIn(const juce::Image& first, const juce::Image& second, juce::Rectangle<int> area);

// Whether every pixel has the same colour, as in a window that has not painted yet.
bool isOneColour(const juce::Image& image);

// Writes the photograph as a PNG file of this name into $VANTREL_TEST_OUTPUT_DIR; true when
// written or when the variable is unset.
bool writeToTestOutput(const juce::Image& image, const juce::String& fileName);

}  // namespace vantrel::test
