// Device selector: the type row with the framework's own device types and with scripted ones,
// and the settings panel rebuilt when the type changes.
#include <gtest/gtest.h>

#include "app/audio_settings/custom_audio_device_selector_component.h"
#include "tests/app/audio_settings/scripted_audio_device_type.h"
#include "tests/support/message_loop.h"

namespace {

using vantrel::test::ScriptedAudioDeviceType;
using vantrel::test::ScriptedDeviceSpec;
using ZelvoUI::CustomAudioDeviceSelectorComponent;

// The tests add their own scripted types. The first test adds none, so the manager offers only the
// types built into the framework.
struct SelectorFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioDeviceManager manager;

    void addType(const juce::String& name, ScriptedDeviceSpec device)
    {
        // Each call adds a type that holds exactly one device.
        manager.addAudioDeviceType(std::make_unique<ScriptedAudioDeviceType>(name, std::vector {std::move(device)}));
    }

    ~SelectorFixture() override { manager.closeAudioDevice(); }
};

TEST_F(SelectorFixture, FrameworkDeviceTypesAreOfferedInATypeRow)
{
    // No device is needed to list the types this build supports.
    CustomAudioDeviceSelectorComponent selector(manager, 2, 2);
    selector.setSize(500, 400);
    auto* box = selector.getDeviceTypeBox();
    ASSERT_NE(box, nullptr);
    juce::StringArray names;
    for (int i = 0; i < box->getNumItems(); ++i) {
        // Item ids are 1-based positions, so id n picks the type at index n - 1.
        EXPECT_EQ(box->getItemId(i), i + 1);
        names.add(box->getItemText(i));
    }
    // These are the Linux types, and the expected list assumes a build with both ALSA and JACK
    // enabled.
    EXPECT_EQ(names, juce::StringArray({"ALSA", "JACK"}));
    // The type box sits in the settings column: x 175, width 300 (500 - 175 - 25), y 15.
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(175, 15, 300, 24));
    ASSERT_NE(selector.getSettingsPanel(), nullptr) << "an unopened manager shows its first type";
    // 15 + 24 + 18: the panel starts below the type row after a gap of three 6-pixel spaces.
    EXPECT_EQ(selector.getSettingsPanel()->getY(), 15 + 24 + 18) << "three spaces below the type row";
}

TEST_F(SelectorFixture, SingleDeviceTypeHasNoTypeRow)
{
    addType("Scripted", {"Interface", {"In 1", "In 2"}, {"Out 1", "Out 2"}});
    // An empty string from initialise means the device opened without error.
    ASSERT_EQ(manager.initialise(2, 2, nullptr, true), "");
    CustomAudioDeviceSelectorComponent selector(manager, 2, 2);
    selector.setSize(500, 400);
    // With a single type there is no type box, so the panel moves up to y 15.
    EXPECT_EQ(selector.getDeviceTypeBox(), nullptr);
    ASSERT_NE(selector.getSettingsPanel(), nullptr);
    EXPECT_EQ(selector.getSettingsPanel()->getY(), 15);
    // The MIDI inputs follow in the column: one line, as the test machine has none.
    const int midiTop = selector.getSettingsPanel()->getBottom() + 6;
    EXPECT_EQ(selector.getMidiInputList().getBounds(), juce::Rectangle<int>(175, midiTop, 300, 24));
    // The total height ends with a 6-pixel gap and one more 24-pixel row below the MIDI list.
    EXPECT_EQ(selector.getHeight(), midiTop + 24 + 6 + 24);
}

TEST_F(SelectorFixture, ChoosingAnotherTypeOpensItAndRebuildsThePanel)
{
    addType("First", {"Interface", {"In 1", "In 2"}, {"Out 1", "Out 2"}});
    // "Second" holds only an output-only device, so its panel will have no input channel list.
    addType("Second", {"Laptop", {}, {"Left", "Right"}});
    ASSERT_EQ(manager.initialise(2, 2, nullptr, true), "");
    CustomAudioDeviceSelectorComponent selector(manager, 2, 2);
    selector.setSize(500, 400);
    ASSERT_NE(selector.getDeviceTypeBox(), nullptr);
    EXPECT_EQ(selector.getDeviceTypeBox()->getText(), "First");

    // Id 2 is the second type added. The synchronous notification switches the manager before
    // setSelectedId returns, but the panel is rebuilt only when the manager's change message is
    // handled.
    selector.getDeviceTypeBox()->setSelectedId(2, juce::sendNotificationSync);
    // The panel is rebuilt from the manager's change message.
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] {
            auto* shown = selector.getSettingsPanel();
            return shown != nullptr && shown->getOutputDeviceBox()->getText() == "Laptop";
        },
        10000))
        << "the panel does not show the new type's device";
    EXPECT_EQ(manager.getCurrentAudioDeviceType(), "Second");
    ASSERT_NE(manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(manager.getCurrentAudioDevice()->getName(), "Laptop");
    auto* panel = selector.getSettingsPanel();
    ASSERT_NE(panel, nullptr);
    // The output-only "Laptop" gives no input channel list.
    EXPECT_EQ(panel->getInputChannelList(), nullptr);

    // A switch made elsewhere shows too.
    manager.setCurrentAudioDeviceType("First", true);
    // The type was switched directly through the manager, not the box, yet the box and panel still
    // follow once the change message is handled.
    EXPECT_TRUE(
        vantrel::test::runMessageLoopUntil([&] { return selector.getDeviceTypeBox()->getText() == "First"; }, 10000));
    EXPECT_EQ(selector.getSettingsPanel()->getOutputDeviceBox()->getText(), "Interface");
}

}  // namespace
