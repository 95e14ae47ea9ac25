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

}  // namespace vantrel::test
