// The amplifier input row: the device's inputs by name after the first-active choice, a choice
// reaching the holder's value and turning its input on, and the row's place in the dialog.
#include <gtest/gtest.h>

#include "app/audio_settings/amp_input_selector.h"
#include "app/audio_settings/custom_audio_settings_component.h"
#include "tests/app/audio_settings/scripted_audio_device_type.h"
#include "tests/support/message_loop.h"

namespace {

using vantrel::test::ScriptedAudioDeviceType;

// Each test gets a manager that has already opened one scripted interface with four named inputs
// and two outputs; muteInput and ampInput are the holder values the dialog binds to.
struct AmpInputFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioDeviceManager manager;
    juce::Value muteInput {true};
    // Value 0 stands for the first-active choice and is shown as item index 0.
    juce::Value ampInput {juce::var(0)};

    AmpInputFixture()
    {
        manager.addAudioDeviceType(std::make_unique<ScriptedAudioDeviceType>(
            "Scripted", std::vector<vantrel::test::ScriptedDeviceSpec> {
                            {"Interface", {"Guitar", "Microphone", "Line 3", "Line 4"}, {"Out 1", "Out 2"}}}));
        // The return string is not checked here; the tests below depend on the device having
        // opened.
        manager.initialise(2, 2, nullptr, true);
    }
    // The device is closed while the manager and the GUI initialiser, which are destroyed after
    // this body, still exist.
    ~AmpInputFixture() override { manager.closeAudioDevice(); }

    juce::BigInteger activeInputs() { return manager.getCurrentAudioDevice()->getActiveInputChannels(); }
};

TEST_F(AmpInputFixture, ListsTheInputsAndTurnsOnTheOneChosen)
{
    ZelvoUI::AmpInputSelector selector(manager, ampInput);
    auto& box = selector.getComboBox();
    // The first-active entry comes first, then the device's four inputs in order, so item index n
    // stands for input channel n - 1.
    ASSERT_EQ(box.getNumItems(), 5);
    EXPECT_EQ(box.getItemText(0), "First active input");
    EXPECT_EQ(box.getItemText(1), "Guitar");
    EXPECT_EQ(box.getItemText(4), "Line 4");
    EXPECT_EQ(box.getSelectedItemIndex(), 0);
    // The manager opened the device for two inputs, so channel 3 starts inactive.
    EXPECT_FALSE(activeInputs()[3]);

    box.setSelectedItemIndex(4);  // as a click would, reported asynchronously
    // Item index 4 becomes holder value 4 and turns on channel 3, since value n means channel n -
    // 1.
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return (int) ampInput.getValue() == 4; }, 10000));
    EXPECT_TRUE(activeInputs()[3]) << "the chosen input is turned on";
    EXPECT_TRUE(activeInputs()[0]) << "the others stay as they were";

    // The holder's value changed elsewhere shows here; a choice this device lacks is kept.
    ampInput = 2;
    // Value 2 selects item index 2, "Microphone".
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return box.getSelectedItemIndex() == 2; }, 10000));
    // Value 7 matches no item, because only 1 to 4 exist, so nothing is selected (id 0) while the
    // value itself is left at 7.
    ampInput = 7;
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return box.getSelectedId() == 0; }, 10000));
    EXPECT_EQ(box.getTextWhenNothingSelected(), "Input 7, not on this device");
}

TEST_F(AmpInputFixture, TheRowLiesBelowTheFeedbackRowAndAddsToTheDialogHeight)
{
    // The two contents differ only in showAmpInputChoice, so their height difference is exactly
    // what the amp row adds.
    ZelvoUI::CustomAudioSettingsComponent plain(manager, 2, 2, true, muteInput);
    plain.setSize(500, 550);
    plain.setToRecommendedSize();
    ZelvoUI::CustomAudioSettingsComponent content(manager, 2, 2, true, muteInput);
    content.showAmpInputChoice(ampInput);
    content.setSize(500, 550);
    content.setToRecommendedSize();

    EXPECT_EQ(content.getHeight() - plain.getHeight(), 24 + 12);
    auto* row = content.getAmpInputSelector();
    ASSERT_NE(row, nullptr);
    // The row starts at 48: the feedback row ends at 36 (a 12 gap plus the 24-pixel toggle), and
    // another 12-pixel gap follows.
    EXPECT_EQ(row->getBounds(), juce::Rectangle<int>(0, 36 + 12, 500, 24));
    // In the row's own coordinates, the combo box takes the mute toggle's x and width, so both
    // line up in the settings column.
    EXPECT_EQ(row->getComboBox().getBounds(), content.getMuteInputButton().getBounds().withY(0));
    // The selector starts at 72, which is the row's top of 48 plus its height of 24.
    EXPECT_EQ(content.getDeviceSelector().getY(), 36 + 36);
}

}  // namespace
