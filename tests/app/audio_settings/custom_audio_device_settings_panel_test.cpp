// Device settings panel on scripted devices: rows, texts, layout, applying choices, open errors.
#include <gtest/gtest.h>

#include "app/audio_settings/custom_audio_device_selector_component.h"
#include "app/audio_settings/custom_channel_selector_list_box.h"
#include "app/audio_settings/custom_simple_device_manager_input_level_meter.h"
#include "tests/app/audio_settings/scripted_audio_device_type.h"
#include "tests/support/message_loop.h"

namespace {

using vantrel::test::ScriptedAudioDeviceType;
using vantrel::test::ScriptedDeviceSpec;
using ZelvoUI::CustomAudioDeviceSelectorComponent;
using ZelvoUI::CustomAudioDeviceSettingsPanel;

// Two inputs and four outputs make one input pair and two output pairs; rates and buffer sizes
// keep the spec's defaults.
const ScriptedDeviceSpec duplexInterface {"Interface", {"In 1", "In 2"}, {"Out 1", "Out 2", "Out 3", "Out 4"}};

// Collects a combo box's item texts in order, so a whole item list can be compared in one
// expectation.
juce::StringArray itemTexts(const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add(box.getItemText(i));
    return texts;
}

// Tests call open once before using panel(); the fixture then holds a selector 500 pixels wide
// over one scripted type.
struct PanelFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioDeviceManager manager;
    // Held by pointer so it can be built after open adds the device type, and destroyed in the
    // destructor before the device is closed.
    std::unique_ptr<CustomAudioDeviceSelectorComponent> selector;

    // Opens the first device of a single scripted type and shows the selector for two ins and outs.
    void open(std::vector<ScriptedDeviceSpec> devices, bool separateInputsAndOutputs = true)
    {
        // Passing false makes the type list every device on both sides, and the panel then shows a
        // single device row.
        manager.addAudioDeviceType(
            std::make_unique<ScriptedAudioDeviceType>("Scripted", std::move(devices), separateInputsAndOutputs));
        // An ASSERT in a void helper returns only from the helper; the calling test goes on unless
        // it checks for fatal failures.
        ASSERT_EQ(manager.initialise(2, 2, nullptr, true), "");
        selector = std::make_unique<CustomAudioDeviceSelectorComponent>(manager, 2, 2);
        selector->setSize(500, 400);
        ASSERT_NE(panel(), nullptr);
    }

    // Valid only after open has created the selector.
    CustomAudioDeviceSettingsPanel* panel() const { return selector->getSettingsPanel(); }

    ~PanelFixture() override
    {
        // The selector is destroyed before the device closes, while the manager it refers to still
        // exists.
        selector = nullptr;
        manager.closeAudioDevice();
    }
};

TEST_F(PanelFixture, DuplexDeviceShowsEveryRowWithItsTextsAndSelection)
{
    // Headphones has no inputs, so it appears only among the output devices.
    open({duplexInterface, {"Headphones", {}, {"Left", "Right"}}});
    auto& p = *panel();

    ASSERT_NE(p.getOutputDeviceBox(), nullptr);
    EXPECT_EQ(itemTexts(*p.getOutputDeviceBox()), juce::StringArray({"Interface", "Headphones", "<< none >>"}));
    // Each device box ends with a "<< none >>" entry whose item id is -1.
    EXPECT_EQ(p.getOutputDeviceBox()->getItemId(2), -1);
    EXPECT_EQ(p.getOutputDeviceBox()->getText(), "Interface");
    ASSERT_NE(p.getInputDeviceBox(), nullptr);
    EXPECT_EQ(itemTexts(*p.getInputDeviceBox()), juce::StringArray({"Interface", "<< none >>"}));
    EXPECT_NE(p.getInputLevelMeter(), nullptr);

    ASSERT_NE(p.getTestButton(), nullptr);
    EXPECT_TRUE(p.getTestButton()->isEnabled());
    EXPECT_EQ(p.getTestButton()->getTooltip(), "Plays a test tone");

    ASSERT_NE(p.getOutputChannelList(), nullptr);
    // Outputs are listed as stereo pairs, so four channels give two rows, named by
    // nameForChannelPair.
    EXPECT_EQ(p.getOutputChannelList()->getItemNames(), juce::StringArray({"Out 1 + 2", "Out 3 + 4"}));
    ASSERT_NE(p.getInputChannelList(), nullptr);
    EXPECT_EQ(p.getInputChannelList()->getItemNames(), juce::StringArray({"In 1 + 2"}));

    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(itemTexts(*p.getSampleRateBox()), juce::StringArray({"44100 Hz", "48000 Hz"}));
    // Rate items use the rate in Hz as their id and buffer items the size in samples, so each
    // selected id equals the device's current value.
    EXPECT_EQ(p.getSampleRateBox()->getSelectedId(), juce::roundToInt(device->getCurrentSampleRate()));
    EXPECT_EQ(p.getBufferSizeBox()->getSelectedId(), device->getCurrentBufferSizeSamples());

    // Labels sit left of their controls.
    for (auto* control : {(juce::Component*) p.getOutputDeviceBox(), (juce::Component*) p.getInputDeviceBox(),
                          (juce::Component*) p.getSampleRateBox(), (juce::Component*) p.getBufferSizeBox()}) {
        // A control counts as labelled only when a label is attached to it and ends at or left of
        // the control's x.
        bool labelled = false;
        for (auto* child : p.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child);
                label != nullptr && label->getAttachedComponent() == control)
                labelled = label->getRight() <= control->getX();
        EXPECT_TRUE(labelled) << control->getBounds().toString();
    }
    juce::StringArray labelTexts;
    for (auto* child : p.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            labelTexts.add(label->getText());
    // Only the presence of each text is checked here, not which control the label belongs to.
    for (const auto* text : {"Output:", "Input:", "Active output channels:", "Active input channels:", "Sample rate:",
                             "Audio buffer size:"})
        EXPECT_TRUE(labelTexts.contains(text)) << text;
}

TEST_F(PanelFixture, RowsFollowTheColumnAndItemHeight)
{
    open({duplexInterface});
    auto& p = *panel();

    // A 500-pixel panel: the column starts at 175 and is 300 wide; rows are 24 high with 6 between.
    EXPECT_EQ(p.getBounds(), juce::Rectangle<int>(0, 15, 500, p.getHeight())) << "no type row: the panel starts at 15";
    // The test button ends at 475, which leaves a 25-pixel right margin.
    const auto& test = *p.getTestButton();
    EXPECT_EQ(test.getRight(), 475);
    // The output box fills the column except for the test button and a 6-pixel gap.
    EXPECT_EQ(p.getOutputDeviceBox()->getBounds(), juce::Rectangle<int>(175, 0, 300 - test.getWidth() - 6, 24));
    auto* meter = p.getInputLevelMeter();
    // The meter takes the test button's x and width in the second row, beside the input box.
    EXPECT_EQ(meter->getBounds(), juce::Rectangle<int>(475 - test.getWidth(), 30, test.getWidth(), 24));
    EXPECT_EQ(p.getInputDeviceBox()->getBounds(), juce::Rectangle<int>(175, 30, 300 - test.getWidth() - 6, 24));
    // Lists of 22-pixel rows show at least two rows plus a 1-pixel outline above and below.
    EXPECT_EQ(p.getOutputChannelList()->getBounds(), juce::Rectangle<int>(175, 60, 300, 46));
    // 112 = 60 + 46 + 6.
    EXPECT_EQ(p.getInputChannelList()->getBounds(), juce::Rectangle<int>(175, 112, 300, 46));
    // Then a double space before the rate and buffer rows.
    EXPECT_EQ(p.getSampleRateBox()->getBounds(), juce::Rectangle<int>(175, 176, 300, 24));
    // The sample-rate row sits at 176 = 158 + 18, where 158 is the bottom of the input list; the
    // buffer row follows at 176 + 24 + 6.
    EXPECT_EQ(p.getBufferSizeBox()->getBounds(), juce::Rectangle<int>(175, 206, 300, 24));
    // 236 = 206 + 24, plus a trailing 6-pixel gap.
    EXPECT_EQ(p.getHeight(), 236);
    // Below the panel, the MIDI inputs' line (none on the test machine).
    EXPECT_EQ(selector->getHeight(), 15 + 236 + 6 + 24 + 6 + 24);

    // 83 is the output list's vertical centre (60 + 46 / 2), so its label is centred on the list
    // across the 175-pixel label column.
    for (auto* child : p.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child);
            label != nullptr && label->getText() == "Active output channels:")
            EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 83 - 12, 175, 24));
}

TEST_F(PanelFixture, BufferTextsUseTheDeviceRateOr48kHzWhenItReportsNone)
{
    // Both cases use 44100 Hz. When the device reports 0, the texts fall back to 48000 Hz, so 256
    // samples reads 256/48000 = 5.3 ms instead of 256/44100 = 5.8 ms.
    const struct {
        bool reportsZero;
        double rate;
        const char* text256;
    } cases[] = {{false, 44100.0, "256 samples (5.8 ms)"}, {true, 44100.0, "256 samples (5.3 ms)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reportsZero);
        // Each case gets a manager of its own, so it starts from a fresh scripted type.
        juce::AudioDeviceManager ownManager;
        ScriptedDeviceSpec spec = duplexInterface;
        spec.sampleRates = {c.rate};
        spec.reportsZeroSampleRate = c.reportsZero;
        ownManager.addAudioDeviceType(std::make_unique<ScriptedAudioDeviceType>("Scripted", std::vector {spec}));
        ASSERT_EQ(ownManager.initialise(2, 2, nullptr, true), "");
        CustomAudioDeviceSelectorComponent ownSelector(ownManager, 2, 2);
        ASSERT_NE(ownSelector.getSettingsPanel(), nullptr);
        // No size is set here, because only the buffer item texts are checked.
        const auto texts = itemTexts(*ownSelector.getSettingsPanel()->getBufferSizeBox());
        EXPECT_TRUE(texts.contains(c.text256)) << texts.joinIntoString(", ").toStdString();
        ownManager.closeAudioDevice();
    }
}

TEST_F(PanelFixture, OutputOnlyDeviceHasNoInputChannelList)
{
    open({{"Headphones", {}, {"Left", "Right"}}});
    auto& p = *panel();
    EXPECT_EQ(p.getInputChannelList(), nullptr);
    ASSERT_NE(p.getOutputChannelList(), nullptr);
    EXPECT_EQ(p.getOutputChannelList()->getItemNames(), juce::StringArray({"Left + Right"}));
    // Nothing to choose as input, so the input box offers only "none" and shows it.
    ASSERT_NE(p.getInputDeviceBox(), nullptr);
    // An output-only device is not listed among the input devices, so "none" is the only input
    // entry.
    EXPECT_EQ(itemTexts(*p.getInputDeviceBox()), juce::StringArray({"<< none >>"}));
    // The "none" item has id -1, the same as in the device boxes.
    EXPECT_EQ(p.getInputDeviceBox()->getSelectedId(), -1);
}

TEST_F(PanelFixture, SharedInputAndOutputDeviceIsOneDeviceRow)
{
    // false gives a shared device: the type lists every device for both sides.
    open({duplexInterface}, false);
    auto& p = *panel();
    EXPECT_EQ(p.getInputDeviceBox(), nullptr);
    ASSERT_NE(p.getOutputDeviceBox(), nullptr);
    for (auto* child : p.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child);
            label != nullptr && label->getAttachedComponent() == p.getOutputDeviceBox())
            EXPECT_EQ(label->getText(), "Device:");
    // The lists start at y 30, right below the single device row, because there is no input row.
    EXPECT_EQ(p.getOutputChannelList()->getY(), 30) << "the lists follow the device row directly";
}

TEST_F(PanelFixture, ChoosingRateAndBufferSizeReopensTheDevice)
{
    open({duplexInterface});
    // The synchronous notification applies the choice to the manager before setSelectedId returns,
    // so the setup can be checked at once.
    panel()->getBufferSizeBox()->setSelectedId(128, juce::sendNotificationSync);
    EXPECT_EQ(manager.getAudioDeviceSetup().bufferSize, 128);
    panel()->getSampleRateBox()->setSelectedId(44100, juce::sendNotificationSync);
    EXPECT_EQ(manager.getAudioDeviceSetup().sampleRate, 44100.0);
    // Changing the rate keeps the buffer size chosen before it.
    EXPECT_EQ(manager.getAudioDeviceSetup().bufferSize, 128);

    // The boxes follow from the manager's change message.
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil([&] { return panel()->getSampleRateBox()->getText() == "44100 Hz"; },
                                                   10000));
    // 128 / 44100 is about 2.9 ms.
    EXPECT_EQ(panel()->getBufferSizeBox()->getText(), "128 samples (2.9 ms)");
    EXPECT_EQ(panel()->getSampleRateBox()->getText(), "44100 Hz");
}

TEST_F(PanelFixture, ChoosingAnotherDeviceSwitchesAndAFailingOneIsReported)
{
    ScriptedDeviceSpec broken {"Broken", {"In"}, {"L", "R"}};
    // A non-empty openError makes the device's open fail with that text.
    broken.openError = "Device is busy";
    open({duplexInterface, {"Headphones", {}, {"Left", "Right"}}, broken});

    std::vector<juce::MessageBoxOptions> shown;
    // Replacing showMessageBox records the options instead of opening a window, so the failure can
    // be checked with no modal box.
    panel()->showMessageBox = [&](const juce::MessageBoxOptions& options) { shown.push_back(options); };

    // Id 2 is Headphones, the second output device listed.
    panel()->getOutputDeviceBox()->setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(manager.getAudioDeviceSetup().outputDeviceName, "Headphones");
    EXPECT_TRUE(shown.empty());

    // Id 3 is Broken: its open returns "Device is busy", which the panel passes on as the message.
    panel()->getOutputDeviceBox()->setSelectedId(3, juce::sendNotificationSync);
    ASSERT_EQ(shown.size(), 1u) << "a message box reports the failure";
    EXPECT_EQ(shown[0].getTitle(), "Error when trying to open audio device!");
    EXPECT_EQ(shown[0].getMessage(), "Device is busy");
    ASSERT_EQ(shown[0].getNumButtons(), 1);
    EXPECT_EQ(shown[0].getButtonText(0), "OK");
}

TEST_F(PanelFixture, ClickingATickTogglesAStereoPair)
{
    open({duplexInterface});
    auto* list = panel()->getOutputChannelList();
    ASSERT_NE(list, nullptr);
    // The manager opened two outputs, so only the first pair starts active.
    EXPECT_TRUE(list->isItemActive(0));
    EXPECT_FALSE(list->isItemActive(1));

    // Builds a mouse event at x within a row and calls the list model's click handler directly,
    // without a real mouse.
    const auto clickAt = [&](int row, float x) {
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(mouse, {x, 5.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, list, list, now, {x, 5.0f},
                                     now, 1, false);
        list->getModel()->listBoxItemClicked(row, event);
    };

    // x 60 falls on the name, which selects the row without changing any channel.
    clickAt(1, 60.0f);
    EXPECT_FALSE(manager.getAudioDeviceSetup().outputChannels[2]) << "a click on the name only selects the row";
    // x 10 falls on the tick. Row 1 is outputs 2 and 3, so both are turned on together.
    clickAt(1, 10.0f);
    const auto channels = manager.getAudioDeviceSetup().outputChannels;
    EXPECT_TRUE(channels[2] && channels[3]) << channels.toString(2);
    EXPECT_TRUE(list->isItemActive(1));
    // Clicking the tick of an active pair turns both of its channels off.
    clickAt(0, 10.0f);
    EXPECT_FALSE(manager.getAudioDeviceSetup().outputChannels[0]);
    EXPECT_FALSE(manager.getAudioDeviceSetup().outputChannels[1]);
}

TEST(ChannelPairNames, SharedWordsAreSaidOnce)
{
    using List = CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox;
    const struct {
        const char *first, *second, *expected;
    } cases[] = {
        {"Out 1", "Out 2", "Out 1 + 2"},
        {"Left", "Right", "Left + Right"},
        {"out_1", "out_2", "out_1 + out_2"},
        {"Analog Out 3", "Analog Out 4", "Analog Out 3 + 4"},
        {" Input 11 ", "Input 12", "Input 11 + 12"},
    };
    // Only whole space-separated words count as shared: "out_1" and "out_2" share none and are
    // joined in full, and surrounding spaces are trimmed.
    for (const auto& c : cases)
        EXPECT_EQ(List::nameForChannelPair(c.first, c.second), c.expected);
}

}  // namespace
