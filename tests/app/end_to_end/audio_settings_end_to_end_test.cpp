// The audio settings dialog in the built program under Xvfb: opened from the input-muted strip
// over a playing JACK device, a buffer size chosen in it kept in "audioSetup" across a restart,
// and the tooltip of its "Test" button.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "end_to_end_suite.h"
#include "image_areas.h"
#include "jack_probe.h"
#include "test_desktop.h"
#include "wait_until.h"
#include "x_session.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// An ALSA device that needs no sound card and takes any buffer size; JACK offers only its own.
const char* alsaTestDevice = R"(pcm.vantrel_test {
    type null
    hint { show on description "Vantrel test device" }
}
)";

juce::var audioSetup(const juce::String& deviceType, const juce::String& deviceName, int bufferSize)
{
    auto attributes = std::make_unique<juce::DynamicObject>();
    attributes->setProperty("deviceType", deviceType);
    attributes->setProperty("audioOutputDeviceName", deviceName);
    attributes->setProperty("audioInputDeviceName", deviceName);
    attributes->setProperty("audioDeviceRate", "48000");
    attributes->setProperty("audioDeviceBufferSize", juce::String(bufferSize));
    auto element = std::make_unique<juce::DynamicObject>();
    element->setProperty("tag", "DEVICESETUP");
    element->setProperty("attrs", juce::var(attributes.release()));
    return juce::var(element.release());
}

// Lit pixels along the input level meter in a photograph of the dialog. The meter ends the input
// row at the column's right edge (95 % of 500): content at (18, 42), then the 36-pixel feedback
// and amplifier input rows, the selector's 15 + 24 + 18 above the panel and the input row 30
// down in it.
int litMeterPixels(const juce::Image& dialog)
{
    const int meterRight = 18 + 475, meterMiddle = 42 + 36 + 36 + 15 + 24 + 18 + 30 + 12;
    int litPixels = 0;
    for (int x = meterRight - 40; x < meterRight && x < dialog.getWidth() && meterMiddle < dialog.getHeight(); ++x)
        litPixels += dialog.getPixelAt(x, meterMiddle).getBrightness() > 0.9f ? 1 : 0;
    return litPixels;
}

class AudioSettingsEndToEnd : public EndToEndSuite {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EndToEndSuite::SetUp());
        ASSERT_TRUE(home.getChildFile(".asoundrc").replaceWithText(alsaTestDevice));
    }

    void storeAudioSetup(const juce::var& setup)
    {
        auto standAlone = std::make_unique<juce::DynamicObject>();
        standAlone->setProperty("audioSetup", setup);
        standAlone->setProperty("shouldMuteInput", true);  // so the strip with its "Settings..." button shows
        auto file = std::make_unique<juce::DynamicObject>();
        // The update check goes to a loopback port where nothing listens, probe sites included.
        file->setProperty("ServiceURL", "http://127.0.0.1:9");
        file->setProperty("InternetProbeURLs", "http://127.0.0.1:9");
        file->setProperty("StandAlone", juce::var(standAlone.release()));
        ASSERT_TRUE(settingsFile().replaceWithText(juce::JSON::toString(juce::var(file.release()))));
    }

    juce::var storedAudioSetupAttributes() const
    {
        return juce::JSON::parse(settingsFile())["StandAlone"]["audioSetup"]["attrs"];
    }

    // Presses the strip's "Settings..." button at the right end of the strip under the 24-pixel
    // toolbar, and waits for the dialog.
    std::optional<Window> openAudioSettings()
    {
        const auto mainWindow = desktop->waitForWindowTitled("Vantrel", 20s);
        if (!mainWindow)
            return std::nullopt;
        const auto main = desktop->boundsOf(*mainWindow);
        desktop->clickAt({main.getRight() - 12, main.getY() + 24 + 15});
        return desktop->waitForWindowTitled("Audio Settings", 10s);
    }
};

TEST_F(AudioSettingsEndToEnd, OpensFromTheMutedStripOverAPlayingJackDevice)
{
    storeAudioSetup(audioSetup("JACK", "system", 256));
    auto program = startProgram();
    JackProbe probe(testDesktop().jackServerName(), 1);
    ASSERT_TRUE(probe.waitForClient("Vantrel", 30s));
    probe.connectTo("Vantrel");  // a signal on the inputs lights the level meter

    const auto dialog = openAudioSettings();
    ASSERT_TRUE(dialog.has_value()) << "no \"Audio Settings\" window";
    // The meter polls twenty times a second: photograph the dialog until it shows the signal.
    juce::Image picture;
    waitUntil([&] {
        picture = desktop->photograph(*dialog);
        return litMeterPixels(picture) >= 12;
    });
    const auto bounds = desktop->boundsOf(*dialog);
    EXPECT_EQ(bounds.getWidth(), 500 + 2 * 18) << "500-pixel content in the popup frame";
    EXPECT_GT(bounds.getHeight(), 300);

    ASSERT_TRUE(picture.isValid());
    ASSERT_TRUE(writeToTestOutput(picture, "audio-settings.png"));
    // The panel's own background fills the content's corner below the title.
    EXPECT_EQ(picture.getPixelAt(18 + 3, 18 + 24 + 3).toString(), "ff202022");
    // Even the quietest part of the probe's signal lights four segments.
    EXPECT_GE(litMeterPixels(picture), 12) << "the input level meter shows the signal on the inputs";

    desktop->pressKey(XK_Escape);
    EXPECT_TRUE(waitUntil([&] { return !desktop->waitForWindowTitled("Audio Settings", 0ms); }))
        << "Escape closes the dialog";
    quit(*program);
}

TEST_F(AudioSettingsEndToEnd, KeepsABufferSizeChosenInTheDialogAcrossARestart)
{
    storeAudioSetup(audioSetup("ALSA", "Vantrel test device", 256));
    {
        auto program = startProgram();
        const auto dialog = openAudioSettings();
        ASSERT_TRUE(dialog.has_value()) << "no \"Audio Settings\" window";

        // The buffer-size row is the panel's last, above the MIDI inputs' one line (30 pixels with
        // its space): its centre sits 78 pixels above the bottom of the panel, which the 36-pixel
        // interface level row follows; the content ends 18 pixels above the window's bottom; the column spans 35 % to 95 %.
        const auto bounds = desktop->boundsOf(*dialog);
        const int contentWidth = bounds.getWidth() - 2 * 18;
        const juce::Rectangle<int> bufferSizeBox(18 + contentWidth * 35 / 100, bounds.getHeight() - 18 - 36 - 78 - 8,
                                                 contentWidth * 60 / 100, 16);
        // The panel has painted once its background fills the content's corner below the title.
        juce::Image shown;
        ASSERT_TRUE(waitUntil([&] {
            shown = desktop->photograph(*dialog);
            return shown.getPixelAt(18 + 3, 18 + 24 + 3).toString() == "ff202022";
        })) << "the panel never painted";

        desktop->clickAt(bounds.getPosition() + bufferSizeBox.getCentre());
        ASSERT_TRUE(desktop->waitForWindowTitled("menu", 10s).has_value()) << "the buffer sizes did not open";
        // The menu opens on the current size; the next one down is 288.
        desktop->pressKey(XK_Down);
        desktop->pressKey(XK_Return);
        // The box shows the new size once the choice reached it; the program applies it in the
        // message that follows, before the quit request sent after this.
        ASSERT_TRUE(waitUntil([&] {
            return !desktop->waitForWindowTitled("menu", 0ms) &&
                   differIn(shown, desktop->photograph(*dialog), bufferSizeBox);
        })) << "the box never showed a new size";
        quit(*program);
    }
    EXPECT_EQ(storedAudioSetupAttributes()["deviceType"].toString(), "ALSA");
    EXPECT_EQ(storedAudioSetupAttributes()["audioDeviceBufferSize"].toString(), "288");

    // Started again, the device opens at the stored size and the program stores it again.
    {
        auto program = startProgram();
        // The window shows once the device runs the processor.
        ASSERT_TRUE(desktop->waitForWindowTitled("Vantrel", 20s).has_value());
        quit(*program);
    }
    EXPECT_EQ(storedAudioSetupAttributes()["audioDeviceBufferSize"].toString(), "288");
}

TEST_F(AudioSettingsEndToEnd, TheTestButtonShowsItsTooltipWhenThePointerRestsOnIt)
{
    storeAudioSetup(audioSetup("ALSA", "Vantrel test device", 256));
    auto program = startProgram();
    const auto dialog = openAudioSettings();
    ASSERT_TRUE(dialog.has_value()) << "no \"Audio Settings\" window";
    juce::Image painted;
    ASSERT_TRUE(waitUntil([&] {
        painted = desktop->photograph(*dialog);
        return painted.getPixelAt(18 + 3, 18 + 24 + 3).toString() == "ff202022";
    })) << "the panel never painted";

    // "Test" ends the output row, the first of the device panel (below the feedback row, the
    // amplifier input row, the device-type row and its gap), at the right end of the column
    // (95 % of 500).
    const juce::Point<int> onTestButton(18 + 475 - 8, 42 + 36 + 36 + 15 + 24 + 18 + 12);
    const auto bounds = desktop->boundsOf(*dialog);
    desktop->movePointerTo(bounds.getPosition() + onTestButton);
    // The button lights under the pointer at once; its tooltip follows after a rest, below the
    // row and left of the pointer, since the pointer is right of the dialog's centre.
    std::this_thread::sleep_for(300ms);
    const auto hovered = desktop->photograph(*dialog);
    const juce::Rectangle<int> belowTheRow(300, onTestButton.y + 13, 170, 10);
    EXPECT_TRUE(waitUntil([&] { return differIn(hovered, desktop->photograph(*dialog), belowTheRow); }))
        << "no tooltip showed";
    EXPECT_TRUE(writeToTestOutput(desktop->photograph(*dialog), "audio-settings-tooltip.png"));
    quit(*program);
}

}  // namespace
}  // namespace vantrel::test
