// Plug-in holder: restores and saves through the processor's settings store, plays the factory
// sounds on a first start only, mutes the input, opens the audio settings dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/audio_settings/custom_audio_settings_component.h"
#include "app/custom_standalone_plugin_holder.h"
#include "processor/base_audio_processor.h"
#include "processor/parameter_table.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/message_loop.h"
#include "ui/windows/default_popup_window.h"

namespace {

// The members are declared so the isolated settings folder is built before the JUCE initialiser
// and destroyed after it.
struct HolderFixture : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;

    // The record goes under "StandAlone" in the settings file, after the parent folder is created.
    // A failed ASSERT here ends only this helper, not the calling test.
    void storeRecord(const juce::String& record)
    {
        auto file = settingsFolder.settingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText("{\"StandAlone\": " + record + "}"));
    }

    // This is a reference dynamic_cast, so it throws std::bad_cast if the holder's processor is
    // another type.
    static ZelvoNAMAudioProcessor& processorOf(CustomStandalonePluginHolder& holder)
    {
        return dynamic_cast<ZelvoNAMAudioProcessor&>(*holder.getProcessor());
    }

    // Reads the parameter's raw value in its own range, for example -80 for the threshold, rather
    // than a normalised 0 to 1 value.
    static float parameterValue(CustomStandalonePluginHolder& holder, const char* id)
    {
        auto* base = dynamic_cast<BaseAudioProcessor*>(holder.getProcessor());
        return base->getParameterTree()->getRawParameterValue(id)->load();
    }
};

// With no stored record, this counts as a first start.
TEST_F(HolderFixture, FirstRunStartsMutedWithDefaultsAndWritesTheRecordOnDestruction)
{
    juce::String factoryModel;
    {
        CustomStandalonePluginHolder holder;
        // While it is alive, the holder is the registered dialog host; after it goes, the instance
        // reads null again.
        EXPECT_EQ(ZelvoUI::AudioSettingsDialogHost::getInstance(), &holder);
        EXPECT_TRUE((bool) holder.getMuteInputValue().getValue());
        EXPECT_TRUE(holder.getProcessorHasPotentialFeedbackLoop());
        EXPECT_FLOAT_EQ(parameterValue(holder, ParameterIds::threshold), -80.0f);
        // The build copies the factory sounds beside the programs, where this test finds them too.
        auto& processor = processorOf(holder);
        const auto& factory = processor.getFactoryContent();
        // If the factory model is missing, the failure message prints the folder that was
        // searched.
        ASSERT_TRUE(factory.getFirstStartModel().existsAsFile()) << factory.getFolder().getFullPathName();
        factoryModel = factory.getFirstStartModel().getFullPathName();
        EXPECT_EQ(processor.getRequestedModelPath(), factoryModel) << "the driven amp plays";
        EXPECT_EQ(processor.getRequestedIRPath(), factory.getFirstStartCabinet().getFullPathName());
        // Saves explicitly while the holder is alive; the record is read back only after
        // destruction.
        holder.savePluginState();
    }
    EXPECT_EQ(ZelvoUI::AudioSettingsDialogHost::getInstance(), nullptr);

    // The file is parsed after the holder is gone, so it holds whatever the holder last wrote.
    const auto record = juce::JSON::parse(settingsFolder.settingsFile())["StandAlone"];
    ASSERT_TRUE(record.isObject()) << "the record goes into the processor's store, saved to its file: "
                                   << settingsFolder.settingsFile().loadFileAsString();
    EXPECT_TRUE((bool) record["shouldMuteInput"]);
    EXPECT_TRUE(record["pluginState"].isObject());
    EXPECT_EQ(record["pluginState"]["modelFile"].toString(), factoryModel);
}

TEST_F(HolderFixture, RestoresStoredStateAndMuteChoice)
{
    // The stored mute is false and two parameters hold values other than their defaults; any key
    // not given keeps its default.
    storeRecord(R"({"shouldMuteInput": false,
                    "pluginState": {"presetName": "default", "input": 7.5, "eqActive": 1.0}})");
    CustomStandalonePluginHolder holder;
    EXPECT_FALSE((bool) holder.getMuteInputValue().getValue());
    EXPECT_FLOAT_EQ(parameterValue(holder, ParameterIds::input), 7.5f);
    EXPECT_FLOAT_EQ(parameterValue(holder, ParameterIds::eqActive), 1.0f);
    // Settings that name no model keep none: the factory is only for a first start.
    EXPECT_EQ(processorOf(holder).getRequestedModelPath(), "");
    EXPECT_EQ(processorOf(holder).getRequestedIRPath(), "");
}

// A stand-in device: two inputs, two outputs, 64-sample blocks.
struct FakeDevice : juce::AudioIODevice {
    // The device reports itself as open and playing and ignores start and stop, because the tests
    // call the holder's callbacks themselves.
    FakeDevice()
        : juce::AudioIODevice("fake", "fake")
    { }
    juce::StringArray getOutputChannelNames() override { return {"1", "2"}; }
    juce::StringArray getInputChannelNames() override { return {"1", "2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {64}; }
    int getDefaultBufferSize() override { return 64; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override { }
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override { }
    void stop() override { }
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 64; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // 3 sets bits 0 and 1, so both channels count as active.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

TEST_F(HolderFixture, MutedInputReachesTheProcessorAsExactZeros)
{
    // Not a first start, so no factory model loads and the chain passes its input through.
    storeRecord("{}");
    CustomStandalonePluginHolder holder;

    FakeDevice device;
    // Detaching the holder from the real device manager means only the test drives its callback,
    // with the fake device's 48 kHz, 64-sample format.
    holder.getDeviceManager().removeAudioCallback(&holder);
    holder.audioDeviceAboutToStart(&device);

    // The inputs hold 0.5 and the outputs are pre-filled with 9, so any sample the holder does not
    // write stays visible.
    std::vector<float> input(64, 0.5f);
    std::vector<float> left(64, 9.0f), right(64, 9.0f);
    const float* inputs[] = {input.data(), input.data()};
    float* outputs[] = {left.data(), right.data()};

    // Runs one block and reports silence by the first left sample alone; the full block is checked
    // later.
    const auto playsSilence = [&] {
        holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 64, {});
        return left[0] == 0.0f;
    };
    // Muting first and then unmuting checks both directions in the same holder.
    for (const bool muted : {true, false}) {
        holder.getMuteInputValue() = muted;
        // The audio side learns of the choice from an asynchronous listener: pump messages
        // until a block shows it, then every block must.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (playsSilence() != muted && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        // Two more blocks after the first one that shows the change confirm that it holds from
        // then on.
        holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 64, {});
        holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 64, {});
        for (int i = 0; i < 64; ++i) {
            // Muted gives exact zeros; unmuted passes the 0.5 input through unchanged, because no
            // model is loaded.
            ASSERT_EQ(left[(size_t) i], muted ? 0.0f : 0.5f) << "muted " << muted << " sample " << i;
            ASSERT_EQ(right[(size_t) i], left[(size_t) i]);
        }
    }
    holder.audioDeviceStopped();
}

TEST_F(HolderFixture, TheChosenInputAloneFeedsTheAmplifierAndIsKeptWithTheAudioSetup)
{
    // Not a first start: no model, so each processor input passes to its output.
    storeRecord(R"({"shouldMuteInput": false, "ampInput": 2})");
    {
        CustomStandalonePluginHolder holder;
        EXPECT_EQ((int) holder.getAmpInputValue().getValue(), 2);
        FakeDevice device;
        holder.getDeviceManager().removeAudioCallback(&holder);
        holder.audioDeviceAboutToStart(&device);

        std::vector<float> guitar(64, 0.5f), other(64, 0.25f);
        std::vector<float> left(64, 9.0f), right(64, 9.0f);
        // Input 1 carries 0.25 and input 2 carries 0.5, so each output shows which input fed it.
        const float* inputs[] = {other.data(), guitar.data()};
        float* outputs[] = {left.data(), right.data()};
        // Input muting reaches the audio side from an asynchronous listener.
        ASSERT_TRUE(vantrel::test::runMessageLoopUntil(
            [&] {
                holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 64, {});
                // Mute is stored as off but reaches the audio side late, so blocks run until the
                // left output stops being silent.
                return left[0] != 0.0f;
            },
            10000));
        // With ampInput 2, both sides carry input 2's 0.5 and none of input 1's 0.25.
        EXPECT_EQ(left[63], 0.5f) << "the guitar in input 2 on both sides";
        EXPECT_EQ(right[63], 0.5f);

        // Back to the first active input: the device's inputs as they come.
        holder.getAmpInputValue() = 0;
        ASSERT_TRUE(vantrel::test::runMessageLoopUntil(
            [&] {
                holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 64, {});
                return left[0] == 0.25f;
            },
            10000));
        EXPECT_EQ(right[63], 0.5f);
        // Sets the choice back to 2 before the holder is destroyed, so the record it writes holds
        // 2.
        holder.getAmpInputValue() = 2;
        holder.audioDeviceStopped();
    }
    const auto record = juce::JSON::parse(settingsFolder.settingsFile())["StandAlone"];
    EXPECT_EQ((int) record["ampInput"], 2) << settingsFolder.settingsFile().loadFileAsString();
    // A new holder reads the file the first one wrote.
    CustomStandalonePluginHolder restored;
    EXPECT_EQ((int) restored.getAmpInputValue().getValue(), 2);
}

TEST_F(HolderFixture, MutedInputStaysSilentWhenTheDeviceHandsLongerBlocks)
{
    storeRecord("{}");  // not a first start: no factory model, so silence in is silence out
    CustomStandalonePluginHolder holder;
    ASSERT_TRUE((bool) holder.getMuteInputValue().getValue());

    FakeDevice device;
    holder.getDeviceManager().removeAudioCallback(&holder);
    holder.audioDeviceAboutToStart(&device);

    // 4096 is 64 times the block size the device started with.
    constexpr int grownBlock = 4096;
    std::vector<float> input(grownBlock, 0.5f);
    std::vector<float> left(grownBlock, 9.0f), right(grownBlock, 9.0f);
    const float* inputs[] = {input.data(), input.data()};
    float* outputs[] = {left.data(), right.data()};
    // The audio side learns of the mute from an asynchronous listener: pump messages until a
    // block of the started size shows it.
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] {
            holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 64, {});
            return left[0] == 0.0f;
        },
        10000))
        << "the mute never reached the audio side";

    // A JACK server may grow its buffer while running, with no new start: 64 became 4096 here.
    std::fill(left.begin(), left.end(), 9.0f);
    std::fill(right.begin(), right.end(), 9.0f);
    holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, grownBlock, {});
    for (int i = 0; i < grownBlock; ++i) {
        ASSERT_EQ(left[(size_t) i], 0.0f) << "sample " << i;
        ASSERT_EQ(right[(size_t) i], 0.0f) << "sample " << i;
    }
    holder.audioDeviceStopped();
}

}  // namespace

namespace {

// The first visible component of type T at or below `parent`.
template <typename T> T* findShowing(juce::Component& parent)
{
    for (auto* child : parent.getChildren()) {
        if (!child->isVisible())
            continue;
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (auto* found = findShowing<T>(*child))
            return found;
    }
    return nullptr;
}

TEST_F(HolderFixture, SettingsDialogOpensModalInATitledPopupWindowWithACloseCross)
{
    CustomStandalonePluginHolder holder;
    ASSERT_EQ(ZelvoUI::AudioSettingsDialogHost::getInstance(), &holder) << "the editor reaches the holder as its host";

    holder.showAudioSettingsDialog();
    // The dialog is modal, so the currently modal component is the popup window itself.
    auto* window = dynamic_cast<ZelvoUI::DefaultPopupWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Audio Settings");
    auto* title = findShowing<juce::Label>(*window);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Audio Settings");
    EXPECT_NE(findShowing<ZelvoUI::PopupWindow::CloseButton>(*window), nullptr);

    auto* content = findShowing<ZelvoUI::CustomAudioSettingsComponent>(*window);
    ASSERT_NE(content, nullptr);
    // The mute toggle, the amplifier input selector and the device selector are all looked up on
    // the content found here.
    EXPECT_TRUE(content->hasFeedbackRow()) << "the amp processor has main inputs and outputs";
    EXPECT_EQ(content->getWidth(), 500);
    ASSERT_NE(content->getAmpInputSelector(), nullptr) << "the program chooses the amplifier's input";
    // The feedback row and the amplifier input row, each one and a half items high.
    EXPECT_EQ(content->getHeight(), content->getDeviceSelector().getHeight() + 2 * (24 + 12));
    EXPECT_TRUE(content->getMuteInputButton().getToggleState()) << "shows the holder's mute value";
    // The window adds 36 pixels of frame to the 500-pixel content.
    EXPECT_EQ(window->getWidth(), 500 + 36);

    // Cancelling finishes through the message loop, so the test pumps messages until nothing is
    // modal.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil(
        [] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 10000))
        << "the cancelled dialog stays modal";
}

TEST_F(HolderFixture, ClosesAnOpenSettingsDialogWhenItGoes)
{
    // The SafePointer reads null once the window it points to is deleted.
    juce::Component::SafePointer<juce::Component> dialog;
    {
        CustomStandalonePluginHolder holder;
        holder.showAudioSettingsDialog();
        // Taken right after the dialog opens, while it is the modal component.
        dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE(dynamic_cast<ZelvoUI::DefaultPopupWindow*>(dialog.getComponent()), nullptr);
    }
    EXPECT_EQ(dialog.getComponent(), nullptr) << "its panel would outlive the device manager";
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    // Pumps pending messages before the fixture tears JUCE down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

}  // namespace
