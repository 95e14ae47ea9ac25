// Audio settings dialog content: the feedback row and its mute switch, and the recommended size.
#include <gtest/gtest.h>

#include "app/custom_audio_settings_component.h"
#include "tests/app/scripted_audio_device_type.h"

namespace {

using vantrel::test::ScriptedAudioDeviceType;
using ZelvoUI::CustomAudioSettingsComponent;

// Each test gets its own JUCE GUI setup, a device manager over the scripted device type, and a
// mute value that starts true and is shared with the content under test.
struct SettingsFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioDeviceManager manager;
    juce::Value muteInput{true};

    SettingsFixture()
    {
        // Two scripted devices: "Interface" has two inputs and two outputs, and "Headphones" has
        // outputs only, so switching to it can drop the selector's input rows.
        manager.addAudioDeviceType(std::make_unique<ScriptedAudioDeviceType>(
            "Scripted", std::vector<vantrel::test::ScriptedDeviceSpec>{{"Interface", {"In 1", "In 2"}, {"Out 1", "Out 2"}},
                                                       {"Headphones", {}, {"Left", "Right"}}}));
        // Asks for two inputs and two outputs with no saved state; the true argument lets the
        // manager fall back to a default device.
        manager.initialise(2, 2, nullptr, true);
    }
    ~SettingsFixture() override { manager.closeAudioDevice(); }

    // Setting 500 by 550 first gives setToRecommendedSize a width to keep, since the tests expect
    // 500, so only the height changes.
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
    // The feedback row adds one item height and one gap, 24 + 12 = 36 pixels, which is also the
    // selector's top in the content with the row.
    EXPECT_EQ(withLoop->getHeight() - withoutLoop->getHeight(), 24 + 12);
    EXPECT_EQ(withLoop->getDeviceSelector().getBounds(), juce::Rectangle<int>(0, 36, 500, withLoop->getHeight() - 36));
    EXPECT_EQ(withoutLoop->getDeviceSelector().getBounds(), withoutLoop->getLocalBounds());

    auto& toggle = withLoop->getMuteInputButton();
    EXPECT_TRUE(toggle.isVisible());
    EXPECT_EQ(toggle.getButtonText(), "Mute audio input");
    // 175 is 35 % of the 500-pixel width and 300 is 60 %, so the toggle ends at 475, which is 95
    // %.
    EXPECT_EQ(toggle.getBounds(), juce::Rectangle<int>(175, 12, 300, 24));
    bool labelLeftOfToggle = false;
    // Each label overwrites the flag, so the result depends on the last Label among the children.
    for (auto* child : withLoop->getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            labelLeftOfToggle = label->getText() == "Feedback Loop:" && label->getName() == "Feedback Loop:"
                                && label->isVisible() && label->getRight() <= toggle.getX();
    EXPECT_TRUE(labelLeftOfToggle);
    EXPECT_FALSE(withoutLoop->getMuteInputButton().isVisible());
}

TEST_F(SettingsFixture, MuteSwitchAndHolderValueFollowEachOther)
{
    const auto content = makeDialogContent(true);
    auto& toggle = content->getMuteInputButton();
    EXPECT_TRUE(toggle.getToggleState());
    // The click goes through the message queue, so messages are pumped for 30 ms before the shared
    // value is read.
    toggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_FALSE((bool) muteInput.getValue());
    // In the other direction, the toggle is read straight away, with no message pumping.
    muteInput = true;
    EXPECT_TRUE(toggle.getToggleState());
}

TEST_F(SettingsFixture, FollowsTheSelectorWhenADeviceChangeResizesIt)
{
    const auto content = makeDialogContent(true);
    const int before = content->getHeight();
    // A device without inputs has no input channel list.
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "Headphones";
    setup.inputDeviceName = {};
    // An empty string from setAudioDeviceSetup means the new setup was accepted.
    ASSERT_EQ(manager.setAudioDeviceSetup(setup, true), "");
    // Messages are pumped so the selector can resize and the content can follow before the heights
    // are compared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_LT(content->getHeight(), before);
    // After the resize, the content is still the selector plus the 36-pixel feedback row.
    EXPECT_EQ(content->getHeight(), content->getDeviceSelector().getHeight() + 36);
}

}  // namespace
