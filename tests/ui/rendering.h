#pragma once
// Headless rendering for the interface tests: components painted into images, images written to
// the test output folder for a person to look at, and comparison with reference snapshots.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantrel::test {

// The component and its children painted over an opaque background, at the component's size.
juce::Image renderComponent(juce::Component& component, juce::Colour background = juce::Colours::black);

// An opaque image of the given size filled with the background, with `draw` run on it.
juce::Image renderDrawing(int width, int height, const std::function<void(juce::Graphics&)>& draw,
                          juce::Colour background = juce::Colours::black);

// Writes the image as <VANTREL_TEST_OUTPUT_DIR>/ui/<name>.png (nothing when the variable is unset).
void writeTestImage(const juce::Image& image, const juce::String& name);

// Same size and the same colour in every pixel.
bool sameImages(const juce::Image& a, const juce::Image& b);

// One of the resources compiled into the program, decoded.
juce::Image resourceImage(const char* data, int size);

// Smallest rectangle holding every pixel that `lit` accepts; empty when there is none.
juce::Rectangle<int> boundsOfPixels(const juce::Image& image, const std::function<bool(juce::Colour)>& lit);

// True for pixels clearly brighter than the dark backgrounds the tests draw on.
bool isBright(juce::Colour colour);

// Same size and every channel of every pixel within `tolerance`. A missing reference fails the
// test; with VANTREL_UPDATE_REFERENCES set the image becomes the new reference instead.
::testing::AssertionResult matchesReference(const juce::Image& image, const juce::String& name, int tolerance = 6);

}  // namespace vantrel::test
