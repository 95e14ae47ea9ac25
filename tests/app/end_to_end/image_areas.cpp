/*
 * Checks on juce::Image photographs pixel by pixel, and saves one as a PNG only when the
 * environment names an output folder.
 */
#include "image_areas.h"

#include <cstdlib>

namespace vantrel::test {

bool differIn(const juce::Image& first, const juce::Image& second, juce::Rectangle<int> area)
{
    // The area is in image coordinates and must lie inside both images. An empty area returns
    // false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (first.getPixelAt(x, y) != second.getPixelAt(x, y))
                return true;
    return false;
}

bool isOneColour(const juce::Image& image)
{
    // The first pixel that differs from the top-left one ends the scan.
    const auto first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) != first)
                return false;
    return true;
}

bool writeToTestOutput(const juce::Image& image, const juce::String& fileName)
{
    const char* folder = std::getenv("VANTREL_TEST_OUTPUT_DIR");
    // With no folder set, saving is optional, so the callers' EXPECT still passes.
    if (folder == nullptr)
        return true;
    const auto file = juce::File(folder).getChildFile(fileName);
    file.getParentDirectory().createDirectory();
    // Needed because FileOutputStream writes at the end of an existing file; an older PNG would
    // otherwise stay in front.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

}  // namespace vantrel::test
