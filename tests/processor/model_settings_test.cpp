// The model options as the player keeps them: off at first, remembered in the settings file
// only when chosen, carried by the saved state, the interface level read as the player writes
// it and followed when another window stores it.
#include "processor/model_settings.h"

#include <gtest/gtest.h>

#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/message_loop.h"

namespace {

struct ModelSettingsFixture : ::testing::Test {
    juce::PropertySet settings;
    ModelOptions delivered;

    std::unique_ptr<ModelSettings> makeSettings()
    {
        return std::make_unique<ModelSettings>(settings, [this](const ModelOptions& options) { delivered = options; });
    }
};

ModelOptions everythingOn()
{
    ModelOptions options;
    options.matchSampleRate = true;
    options.normaliseLoudness = true;
    options.calibrateInput = true;
    options.interfaceLevelDbu = 9.5;
    return options;
}

}  // namespace

TEST_F(ModelSettingsFixture, StartOffAndRememberOnlyWhatThePlayerChooses)
{
    delivered = everythingOn();
    auto first = makeSettings();
    EXPECT_EQ(first->getOptions(), ModelOptions {});
    EXPECT_EQ(delivered, ModelOptions {});

    first->setAndRemember(everythingOn());
    EXPECT_EQ(delivered, everythingOn());
    EXPECT_EQ(makeSettings()->getOptions(), everythingOn());

    // A renderer's or a host session's options stay with their instance.
    first->setForThisInstance(ModelOptions {});
    EXPECT_EQ(delivered, ModelOptions {});
    EXPECT_EQ(makeSettings()->getOptions(), everythingOn());
}

TEST_F(ModelSettingsFixture, StateCarriesTheSwitchesAndAStateWithoutThemKeepsTheCurrentOnes)
{
    auto saved = makeSettings();
    saved->setForThisInstance(everythingOn());
    juce::DynamicObject state;
    saved->addStateProperties(state);
    EXPECT_EQ(state.getProperties().size(), 3);

    auto restored = makeSettings();
    restored->readStateProperties(state);
    ModelOptions expected = everythingOn();
    expected.interfaceLevelDbu.reset();  // the level belongs to the interface, not the session
    EXPECT_EQ(restored->getOptions(), expected);
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(state.getProperties().size(), 0) << "the members are taken out of the state";

    juce::DynamicObject withoutThem;
    restored->readStateProperties(withoutThem);
    EXPECT_EQ(restored->getOptions(), expected);
}

TEST(ModelSettings, ReadsALevelAsThePlayerWritesIt)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"+4", 4.0},        {"-10.5", -10.5},       {" 18 ", 18.0},         {"0", 0.0},
        {"", std::nullopt}, {"loud", std::nullopt}, {"4dBu", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(ModelSettings::parseLevel(text), level) << '"' << text << '"';
}

TEST(ModelSettings, ProcessorFollowsTheInterfaceLevelStoredElsewhere)
{
    vantrel::test::IsolatedSettingsFolder folder;
    juce::MessageManager::getInstance();  // the settings store's change messages need a queue
    ZelvoNAMAudioProcessor processor;
    EXPECT_FALSE(processor.getModelSettings().getOptions().interfaceLevelDbu.has_value());
    // What the audio settings window does with the player's entry.
    ModelSettings::storeInterfaceLevel(*processor.getSettings(), 7.5);
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] { return processor.getModelSettings().getOptions().interfaceLevelDbu == 7.5; }, 5000));
    ModelSettings::storeInterfaceLevel(*processor.getSettings(), std::nullopt);
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] { return !processor.getModelSettings().getOptions().interfaceLevelDbu.has_value(); }, 5000));
}
