// Generated image resources: sizes and layouts, the knob's 270 degree sweep, the switch's two
// positions, the toolbar slots, and the committed files being what the generator draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "tools/resource_artwork.h"

namespace {

// The GUI initialiser is held for each test so that image decoding and Graphics drawing work.
struct ResourceArtworkTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    static const std::map<juce::String, juce::MemoryBlock>& resources()
    {
        // The map is built once per process by the static local and shared by every test. A file
        // name that appears twice keeps the later data.
        static const auto all = [] {
            std::map<juce::String, juce::MemoryBlock> byName;
            for (auto& resource : VantrelArtwork::encodeAllResources())
                byName[resource.fileName] = resource.data;
            return byName;
        }();
        return all;
    }

    static juce::Image decoded(const juce::String& name)
    {
        // The at() call throws std::out_of_range for a name the generator did not produce.
        const auto& data = resources().at(name);
        return juce::ImageFileFormat::loadFrom(data.getData(), data.getSize());
    }

    // Writes a PNG into the test output folder for a person to look at, over the face's black.
    static void writePreview(const juce::Image& image, const juce::String& name)
    {
        // Without the variable this does nothing. The image is drawn onto an opaque dark RGB
        // canvas so its transparent parts show as that colour. The old file is deleted first so
        // the stream does not write after an earlier preview's bytes.
        if (const char* folder = std::getenv("VANTREL_TEST_OUTPUT_DIR")) {
            juce::Image preview(juce::Image::RGB, image.getWidth(), image.getHeight(), false);
            juce::Graphics g(preview);
            g.fillAll(juce::Colour(0xff080808));
            g.drawImageAt(image, 0, 0);
            const auto file = juce::File(folder).getChildFile("resources").getChildFile(name + ".png");
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            juce::FileOutputStream stream(file);
            juce::PNGImageFormat().writeImageToStream(preview, stream);
        }
    }
};

// A pixel counts as accent when its alpha is above 200 and each colour channel is within 23 of the
// accent colour.
bool isAccent(juce::Colour colour)
{
    const juce::Colour accent(0xffcc7f20);
    return colour.getAlpha() > 200 && std::abs(colour.getRed() - accent.getRed()) < 24 &&
           std::abs(colour.getGreen() - accent.getGreen()) < 24 && std::abs(colour.getBlue() - accent.getBlue()) < 24;
}

// Counts every pixel whose alpha is above zero, however faint.
int visiblePixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

TEST_F(ResourceArtworkTest, EveryResourceHasItsSizeAndLayout)
{
    // Strip heights encode frame counts: the knob has 128 frames of 128 px, and the toolbar has 15
    // slots of 30 px.
    const struct {
        const char* name;
        int width;
        int height;
    } images[] = {
        {"background.jpg", 1200, 504}, {"knob128.png", 128, 128 * 128}, {"switch.png", 64, 128},
        {"amp-icons.png", 68, 100},    {"settings_icon.png", 48, 48},   {"toolbar.png", 30, 15 * 30},
        {"logo-192.png", 192, 50},     {"app-icon-small.png", 16, 16},  {"app-icon-32.png", 32, 32},
        {"app-icon-48.png", 48, 48},   {"app-icon-128.png", 128, 128},  {"app-icon-256.png", 256, 256},
    };
    for (const auto& expected : images) {
        const auto image = decoded(expected.name);
        ASSERT_TRUE(image.isValid()) << expected.name;
        EXPECT_EQ(image.getWidth(), expected.width) << expected.name;
        EXPECT_EQ(image.getHeight(), expected.height) << expected.name;
        EXPECT_GT(visiblePixels(image), 0) << expected.name;
    }
    // The extra resource is app-icon-large.svg, which is checked separately below.
    EXPECT_EQ(resources().size(), std::size(images) + 1);

    const auto& svg = resources().at("app-icon-large.svg");
    const auto document = juce::parseXML(svg.toString());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getStringAttribute("viewBox"), "0 0 992 992");
    const auto drawable = juce::Drawable::createFromImageData(svg.getData(), svg.getSize());
    ASSERT_NE(drawable, nullptr);
    juce::Image icon(juce::Image::ARGB, 128, 128, true);
    {
        juce::Graphics g(icon);
        drawable->drawWithin(g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    writePreview(icon, "app-icon-128");
    // More than 12288 of the 16384 pixels must be visible after the SVG is drawn centred into a
    // 128 px square.
    EXPECT_GT(visiblePixels(icon), 128 * 128 * 3 / 4) << "the icon fills its square";

    writePreview(decoded("background.jpg"), "background");
    writePreview(decoded("logo-192.png"), "logo-192");
}

TEST_F(ResourceArtworkTest, KnobPointerSweeps270DegreesOverTheFrames)
{
    const auto strip = decoded("knob128.png");
    juce::Image sheet(juce::Image::ARGB, 5 * 128, 128, true);
    int sheetColumn = 0;

    const struct {
        int frame;
        float degrees;
    } cases[] = {{0, -135.0f}, {32, -66.97f}, {64, 1.06f}, {96, 69.09f}, {127, 135.0f}};

    for (const auto& c : cases) {
        // Frame f is the 128 px square starting at y = f · 128.
        const auto frame = strip.getClippedImage({0, c.frame * 128, 128, 128});
        // The sheet gathers the five checked frames side by side for one preview image.
        sheet.clear({sheetColumn * 128, 0, 128, 128});
        juce::Graphics(sheet).drawImageAt(frame, 128 * sheetColumn++, 0);

        // The pointer is the accent inside the cap; the value arc lies further out.
        double sumX = 0.0, sumY = 0.0;
        int count = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // Offsets are measured from pixel centres to the knob's centre at (64, 64).
                const float dx = static_cast<float>(x) + 0.5f - 64.0f;
                const float dy = static_cast<float>(y) + 0.5f - 64.0f;
                if (std::hypot(dx, dy) < 36.0f && isAccent(frame.getPixelAt(x, y))) {
                    sumX += dx;
                    sumY += dy;
                    ++count;
                }
            }
        // More than 20 accent pixels are required so the centroid is not set by a few stray
        // pixels.
        ASSERT_GT(count, 20) << "frame " << c.frame;
        // Because y grows downward, atan2(sumX, -sumY) gives 0 for straight up and positive angles
        // clockwise; a centroid right of centre reads +90.
        const float measured = juce::radiansToDegrees(static_cast<float>(std::atan2(sumX, -sumY)));
        EXPECT_NEAR(measured, c.degrees, 3.0f) << "frame " << c.frame;
        // The measured direction gets 3 degrees of slack, but knobPointerAngle must match the
        // formula to within 0.01 degrees.
        EXPECT_NEAR(juce::radiansToDegrees(VantrelArtwork::knobPointerAngle(c.frame)), c.degrees, 0.01f);
    }
    writePreview(sheet, "knob-frames-0-32-64-96-127");
}

TEST_F(ResourceArtworkTest, SwitchShowsLeverDownWhenOffAndUpWithLampWhenOn)
{
    const auto strip = decoded("switch.png");
    writePreview(strip, "switch");
    for (const bool on : {false, true}) {
        // The off frame is at the top of the strip and the on frame starts at y = 64.
        const auto frame = strip.getClippedImage({0, on ? 64 : 0, 64, 64});
        EXPECT_EQ(isAccent(frame.getPixelAt(32, 7)), on) << "lamp, on " << on;
        // The lever's ball sits 18 px above or below the nut at (32, 36).
        EXPECT_GT(frame.getPixelAt(32, on ? 18 : 54).getBrightness(), 0.6f) << "on " << on;
        // The opposite lever position must be dark, so only one ball is drawn in each frame.
        EXPECT_LT(frame.getPixelAt(32, on ? 54 : 18).getBrightness(), 0.3f) << "on " << on;
    }
}

TEST_F(ResourceArtworkTest, ToolbarStripFillsTheNamedSlotsOnly)
{
    const auto strip = decoded("toolbar.png");
    writePreview(strip, "toolbar");
    // A slot counts as filled above 30 visible pixels. Every named slot must exceed that and every
    // other slot must stay at or below it.
    const std::set<int> named {3, 4, 5, 6, 7, 10, 11, 12, 13, 14};
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(visiblePixels(strip.getClippedImage({0, slot * 30, 30, 30})) > 30, named.count(slot) == 1)
            << "slot " << slot;

    // The two arrows of the copy button are mirror images.
    const auto right = strip.getClippedImage({0, 12 * 30, 30, 30});
    // Slot 12 is compared with slot 13 flipped horizontally. A pixel mismatches when the alphas
    // differ by more than 64, and fewer than 10 of the 900 may do so.
    const auto left = strip.getClippedImage({0, 13 * 30, 30, 30});
    int mismatches = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            mismatches += std::abs(right.getPixelAt(x, y).getAlpha() - left.getPixelAt(29 - x, y).getAlpha()) > 64;
    EXPECT_LT(mismatches, 10);
}

TEST_F(ResourceArtworkTest, IconStripsHoldBothHalves)
{
    const auto icons = decoded("amp-icons.png");
    writePreview(icons, "amp-icons");
    writePreview(decoded("settings_icon.png"), "settings_icon");
    // The strip is two 68 × 50 halves, amplifier above and cabinet below, and each needs more than
    // 200 visible pixels.
    EXPECT_GT(visiblePixels(icons.getClippedImage({0, 0, 68, 50})), 200) << "amplifier";
    EXPECT_GT(visiblePixels(icons.getClippedImage({0, 50, 68, 50})), 200) << "cabinet";
}

TEST_F(ResourceArtworkTest, CommittedResourcesAreWhatTheGeneratorDraws)
{
    const auto folder = juce::File(VANTREL_SOURCE_DIR).getChildFile("resources");
    // Every generated resource must exist in the source tree's resources folder.
    for (const auto& [name, data] : resources()) {
        const auto committed = folder.getChildFile(name);
        ASSERT_TRUE(committed.existsAsFile()) << name;

        if (name.endsWith(".svg")) {
            // SVG is compared as exact text, since it is not decoded.
            EXPECT_EQ(committed.loadFileAsString(), data.toString()) << name;
            continue;
        }
        // Compared decoded, with a little room for the codec libraries' rounding.
        const auto expected = juce::ImageFileFormat::loadFrom(data.getData(), data.getSize());
        const auto actual = juce::ImageFileFormat::loadFrom(committed);
        ASSERT_EQ(actual.getBounds(), expected.getBounds()) << name;
        int worst = 0;
        for (int y = 0; y < actual.getHeight(); ++y)
            for (int x = 0; x < actual.getWidth(); ++x) {
                const auto a = actual.getPixelAt(x, y);
                const auto b = expected.getPixelAt(x, y);
                // The worst difference over all pixels and all four channels, alpha included, is
                // the score, and at most 4 passes.
                worst = std::max({worst, std::abs(a.getAlpha() - b.getAlpha()), std::abs(a.getRed() - b.getRed()),
                                  std::abs(a.getGreen() - b.getGreen()), std::abs(a.getBlue() - b.getBlue())});
            }
        EXPECT_LE(worst, 4) << name << ": run the vantrel_regenerate_resources target";
    }
}

}  // namespace
