#include "image_areas.h"

namespace vantrel::test {

bool differIn(const juce::Image& first, const juce::Image& second, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (first.getPixelAt(x, y) != second.getPixelAt(x, y))
                return true;
    return false;
}

bool isOneColour(const juce::Image& image)
{
    const auto first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) != first)
                return false;
    return true;
}

}  // namespace vantrel::test
