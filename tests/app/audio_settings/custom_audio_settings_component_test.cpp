// Audio settings dialog content: the feedback row and its mute switch, the recommended size, and
// the theme's colours in the product's popup frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/audio_settings/custom_audio_settings_component.h"
#include "app/audio_settings/custom_channel_selector_list_box.h"
#include "tests/app/audio_settings/scripted_audio_device_type.h"
#include "tests/support/message_loop.h"
#include "ui/look/main_look_and_feel.h"
#include "ui/windows/default_popup_window.h"

namespace {

using vantrel::test::ScriptedAudioDeviceType;
using ZelvoUI::CustomAudioSettingsComponent;

// The scripted type lists a duplex interface first, which initialise opens, and an output-only
// Headphones device; muteInput starts true, so the toggle starts on.
struct SettingsFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioDeviceManager manager;
    juce::Value muteInput {true};

    SettingsFixture()
    {
        manager.addAudioDeviceType(std::make_unique<ScriptedAudioDeviceType>(
            "Scripted",
            std::vector<vantrel::test::ScriptedDeviceSpec> {{"Interface", {"In 1", "In 2"}, {"Out 1", "Out 2"}},
                                                            {"Headphones", {}, {"Left", "Right"}}}));
        manager.initialise(2, 2, nullptr, true);
    }
    ~SettingsFixture() override { manager.closeAudioDevice(); }

    // A width of 500 is set first; setToRecommendedSize then settles the height, and the width
    // stays 500, as the first test checks.
    std::unique_ptr<CustomAudioSettingsComponent> makeDialogContent(bool potentialFeedbackLoop)
    {
        auto content = std::make_unique<CustomAudioSettingsComponent>(manager, 2, 2, potentialFeedbackLoop, muteInput);
        content->setSize(500, 550);
        content->setToRecommendedSize();
        return content;
    }
};

TEST_F(SettingsFixture, FeedbackRowAddsOneAndAHalfItemsAboveTheSelector)
{
    const auto withLoop = makeDialogContent(true);
    const auto withoutLoop = makeDialogContent(false);
    EXPECT_EQ(withLoop->getWidth(), 500);
    // The feedback row adds a 12-pixel gap plus the 24-pixel toggle.
    EXPECT_EQ(withLoop->getHeight() - withoutLoop->getHeight(), 24 + 12);
    // With the row, the selector starts at 36 and fills the rest; without it, the selector fills
    // the whole content.
    EXPECT_EQ(withLoop->getDeviceSelector().getBounds(), juce::Rectangle<int>(0, 36, 500, withLoop->getHeight() - 36));
    EXPECT_EQ(withoutLoop->getDeviceSelector().getBounds(), withoutLoop->getLocalBounds());

    auto& toggle = withLoop->getMuteInputButton();
    EXPECT_TRUE(toggle.isVisible());
    EXPECT_EQ(toggle.getButtonText(), "Mute audio input");
    // The toggle sits in the settings column, x 175 and width 300, after the 12-pixel gap.
    EXPECT_EQ(toggle.getBounds(), juce::Rectangle<int>(175, 12, 300, 24));
    bool labelLeftOfToggle = false;
    for (auto* child : withLoop->getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            labelLeftOfToggle = label->getText() == "Feedback Loop:" && label->getName() == "Feedback Loop:" &&
                                label->isVisible() && label->getRight() <= toggle.getX();
    EXPECT_TRUE(labelLeftOfToggle);
    // Without a possible feedback loop the toggle still exists but is hidden.
    EXPECT_FALSE(withoutLoop->getMuteInputButton().isVisible());
}

TEST_F(SettingsFixture, MuteSwitchAndHolderValueFollowEachOther)
{
    const auto content = makeDialogContent(true);
    auto& toggle = content->getMuteInputButton();
    EXPECT_TRUE(toggle.getToggleState());
    // triggerClick delivers the click through the message loop, so the holder's value changes only
    // while the loop runs.
    toggle.triggerClick();
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil([&] { return !(bool) muteInput.getValue(); }, 10000))
        << "the click does not reach the holder's value";
    muteInput = true;
    // In this direction no loop is needed: the toggle reads back the new value at once.
    EXPECT_TRUE(toggle.getToggleState());
}

TEST_F(SettingsFixture, FollowsTheSelectorWhenADeviceChangeResizesIt)
{
    const auto content = makeDialogContent(true);
    const int before = content->getHeight();
    // A device without inputs has no input channel list.
    auto setup = manager.getAudioDeviceSetup();
    // Headphones has no inputs and the input device is cleared, so the input channel list goes
    // away and the selector gets shorter.
    setup.outputDeviceName = "Headphones";
    setup.inputDeviceName = {};
    // An empty string means the new setup was applied without error.
    ASSERT_EQ(manager.setAudioDeviceSetup(setup, true), "");
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil([&] { return content->getHeight() < before; }, 10000));
    // The content keeps the selector's height plus the 36-pixel feedback row.
    EXPECT_EQ(content->getHeight(), content->getDeviceSelector().getHeight() + 36);
}

TEST_F(SettingsFixture, DrawsInTheThemeColoursInsideThePopupFrame)
{
    ZelvoUI::MainLookAndFeel productLook;
    // The product look is made the default before the content is built, and it is reset to null at
    // the end so later tests get the framework's default.
    juce::LookAndFeel::setDefaultLookAndFeel(&productLook);
    {
        const auto content = makeDialogContent(true);
        ZelvoUI::PopupWindow::LaunchOptions options;
        options.title = "Audio Settings";
        // The window uses the content without owning it. The window is declared after content, so
        // it is destroyed first.
        options.content.setNonOwned(content.get());
        const auto window = options.create();

        juce::Image image(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        {
            juce::Graphics g(image);
            // A grey fill first, so anything the window leaves unpainted differs from the theme
            // colours.
            g.fillAll(juce::Colour(0xff808080));
            window->paintEntireComponent(g, true);
        }
        // Only when VANTREL_TEST_OUTPUT_DIR is set is the rendering saved as a PNG for inspection.
        if (const char* folder = std::getenv("VANTREL_TEST_OUTPUT_DIR")) {
            const auto file = juce::File(folder).getChildFile("app/audio-settings-dialog.png");
            file.getParentDirectory().createDirectory();
            // The old file is deleted first because FileOutputStream writes at the end of an
            // existing file.
            file.deleteFile();
            juce::FileOutputStream stream(file);
            EXPECT_TRUE(stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream));
        }

        // Reads the rendered pixel at a point given in a child's coordinates, after converting it
        // to the window's.
        const auto inWindow = [&](juce::Component& component, juce::Point<int> point) {
            return image.getPixelAt(window->getLocalPoint(&component, point).x,
                                    window->getLocalPoint(&component, point).y);
        };
        // The content sits 18 pixels in and under the 24-pixel title, on the panel background.
        EXPECT_EQ(content->getBounds().getPosition(), juce::Point<int>(0, 0));
        // 18 pixels of frame inset plus the 24-pixel title give (18, 18 + 24).
        EXPECT_EQ(window->getLocalPoint(content.get(), juce::Point<int>()), juce::Point<int>(18, 42));
        EXPECT_EQ(inWindow(*content, {4, 4}).toString(), "ff202022");
        // The output list has one pair and room for two rows: the empty row shows the list background.
        auto* list = content->getDeviceSelector().getSettingsPanel()->getOutputChannelList();
        ASSERT_NE(list, nullptr);
        // This point lies in the list's empty second row, since the device has only one output
        // pair.
        EXPECT_EQ(inWindow(*list, {list->getWidth() - 10, list->getHeight() - 11}).toString(), "ff121212");
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

}  // namespace
