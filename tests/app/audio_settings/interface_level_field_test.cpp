// The interface level row of the audio settings: where it sits in the dialog, and what an entry
// leaves in the settings (a number as dBu, nothing when cleared, the stored level after a typo).
#include "app/audio_settings/interface_level_field.h"

#include <gtest/gtest.h>

#include "app/audio_settings/custom_audio_settings_component.h"
#include "processor/model_settings.h"
#include "tests/app/audio_settings/scripted_audio_device_type.h"

namespace {

struct FieldFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::PropertySet settings;
};

void enter(ZelvoUI::InterfaceLevelField& field, const juce::String& text)
{
    field.getEditor().setText(text, juce::dontSendNotification);
    field.getEditor().onReturnKey();
}

}  // namespace

TEST_F(FieldFixture, SitsBelowTheDeviceSettingsInARowOfItsOwn)
{
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType(std::make_unique<vantrel::test::ScriptedAudioDeviceType>(
        "Scripted",
        std::vector<vantrel::test::ScriptedDeviceSpec> {{"Interface", {"In 1", "In 2"}, {"Out 1", "Out 2"}}}));
    manager.initialise(2, 2, nullptr, true);
    juce::Value muted {false};
    ZelvoUI::CustomAudioSettingsComponent content(manager, 2, 2, true, muted);
    content.setSize(500, 550);
    content.setToRecommendedSize();
    const int heightWithout = content.getHeight();
    const auto selectorWithout = content.getDeviceSelector().getBounds();

    content.showInterfaceLevelField(settings);
    ASSERT_NE(content.getInterfaceLevelField(), nullptr);
    EXPECT_EQ(content.getHeight(), heightWithout + 24 + 12);
    EXPECT_EQ(content.getDeviceSelector().getBounds(), selectorWithout);
    const auto row = content.getInterfaceLevelField()->getBounds();
    EXPECT_EQ(row, juce::Rectangle<int>(0, selectorWithout.getBottom(), 500, 24));
    // The entry lines up with the other settings' column.
    EXPECT_EQ(content.getInterfaceLevelField()->getEditor().getX(), 175);
    manager.closeAudioDevice();
}

TEST_F(FieldFixture, StoresWhatThePlayerEntersAsDbu)
{
    ZelvoUI::InterfaceLevelField field(settings);
    EXPECT_TRUE(field.getEditor().isEmpty());

    enter(field, "+9.5");
    EXPECT_EQ(ModelSettings::readInterfaceLevel(settings), 9.5);
    EXPECT_EQ(field.getEditor().getText(), "9.5");

    enter(field, "-.");  // not a number: the stored level stays and shows again
    EXPECT_EQ(ModelSettings::readInterfaceLevel(settings), 9.5);
    EXPECT_EQ(field.getEditor().getText(), "9.5");

    enter(field, "");
    EXPECT_FALSE(settings.containsKey(ModelSettings::interfaceLevelKey));

    settings.setValue(ModelSettings::interfaceLevelKey, 4.0);
    EXPECT_EQ(ZelvoUI::InterfaceLevelField(settings).getEditor().getText(), "4");
}
