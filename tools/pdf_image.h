#pragma once
// An image as a one-page PDF document that groff can place like any other PDF picture. The page
// has the size the image has on screen at 96 interface pixels per inch, however densely it was
// drawn. Any thread; allocates.
#include <juce_graphics/juce_graphics.h>

namespace VantrelGuide {

// pixelDensity: image pixels per interface pixel (2 for a picture drawn at twice the size).
juce::MemoryBlock pdfOfImage(const juce::Image& image, float pixelDensity);

// The page's width and height in points, as pdfOfImage writes them.
juce::Point<float> pageSizeInPoints(const juce::Image& image, float pixelDensity);

}  // namespace VantrelGuide
