/*
 * Renders components headless and compares images for the interface tests. renderComponent hands
 * its painting to renderDrawing, which fills a new ARGB image with the background before drawing.
 * writeTestImage and matchesReference share writePng, writing only when an environment variable
 * names an output folder or asks for the references to be updated. References are read from the
 * source tree's tests/ui/reference folder as <name>.png. All comparisons walk the pixels with
 * getPixelAt.
 */
#include "tests/ui/rendering.h"

#include <cstdlib>

namespace vantrel::test {

namespace {

juce::File referenceFile(const juce::String& name)
{
    // References resolve from VANTREL_SOURCE_DIR, so they come from the source tree whatever the
    // working folder.
    return juce::File(VANTREL_SOURCE_DIR).getChildFile("tests/ui/reference").getChildFile(name + ".png");
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // The old file is deleted first because a JUCE FileOutputStream appends to an existing file.
    // Without this, a rewrite would leave the previous bytes in front. Returns false when the
    // stream cannot open or encoding fails.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

}  // namespace

juce::Image renderComponent(juce::Component& component, juce::Colour background)
{
    return renderDrawing(
        component.getWidth(), component.getHeight(),
        [&](juce::Graphics& g) { component.paintEntireComponent(g, true); }, background);
}

juce::Image renderDrawing(int width, int height, const std::function<void(juce::Graphics&)>& draw,
                          juce::Colour background)
{
    // The image starts cleared to transparent. fillAll then makes it the background, so an opaque
    // background yields an opaque image.
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(background);
    draw(g);
    return image;
}

void writeTestImage(const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv("VANTREL_TEST_OUTPUT_DIR");
    // With the variable unset, nothing is written and tests behave the same.
    if (folder == nullptr)
        return;
    writePng(image, juce::File(folder).getChildFile("ui").getChildFile(name + ".png"));
}

bool sameImages(const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes are never equal. Otherwise the check stops at the first pixel that
    // differs.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

juce::Image resourceImage(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

juce::Rectangle<int> boundsOfPixels(const juce::Image& image, const std::function<bool(juce::Colour)>& lit)
{
    juce::Rectangle<int> bounds;
    // The found flag records whether bounds holds a pixel yet; the first lit pixel replaces the
    // empty rectangle. Lit pixels at (3, 2) and (5, 4) give x 3, y 2, width 3 and height 3.
    bool found = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (lit(image.getPixelAt(x, y))) {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                bounds = found ? bounds.getUnion(pixel) : pixel;
                found = true;
            }
    return bounds;
}

bool isBright(juce::Colour colour)
{
    // Perceived brightness above 0.3 counts as bright.
    return colour.getPerceivedBrightness() > 0.3f;
}

::testing::AssertionResult matchesReference(const juce::Image& image, const juce::String& name, int tolerance)
{
    writeTestImage(image, name);
    const auto file = referenceFile(name);

    // In update mode the image overwrites the reference and the check passes without comparing.
    if (std::getenv("VANTREL_UPDATE_REFERENCES") != nullptr) {
        if (!writePng(image, file))
            return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
        return ::testing::AssertionSuccess();
    }

    const auto reference = juce::ImageFileFormat::loadFrom(file);
    if (!reference.isValid())
        return ::testing::AssertionFailure() << "no reference image " << file.getFullPathName();
    if (reference.getBounds() != image.getBounds())
        return ::testing::AssertionFailure()
               << "size " << image.getWidth() << " x " << image.getHeight() << ", reference " << reference.getWidth()
               << " x " << reference.getHeight();

    int differing = 0;
    int worst = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const auto a = image.getPixelAt(x, y);
            const auto b = reference.getPixelAt(x, y);
            // A pixel's difference is its largest channel difference. Red off by 4 and blue by 7
            // scores 7, which fails the default tolerance of 6. worst keeps the largest score for
            // the failure message.
            const int difference =
                std::max({std::abs(a.getAlpha() - b.getAlpha()), std::abs(a.getRed() - b.getRed()),
                          std::abs(a.getGreen() - b.getGreen()), std::abs(a.getBlue() - b.getBlue())});
            worst = std::max(worst, difference);
            if (difference > tolerance)
                ++differing;
        }

    if (differing > 0)
        return ::testing::AssertionFailure() << differing << " pixels differ from " << file.getFullPathName()
                                             << " by more than " << tolerance << " (worst " << worst << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace vantrel::test
