// The amplifier face: where each control and meter lies, the value bubbles' texts, switches following the
// parameters, and a chosen model reaching the processor with the preset marked changed.
#include <gtest/gtest.h>

#include "processor/parameter_table.h"
#include "tests/ui/editor/editor_fixture.h"
#include "tests/ui/rendering.h"
#include "ui/editor/main_component.h"

namespace {

// The look and feel is made the default before any panel is built, so every child the panel
// creates picks it up.
struct MainComponentTest : vantrel::test::EditorFixture {
    ZelvoUI::MainLookAndFeel lookAndFeel;
    std::unique_ptr<MainComponent> panel;

    MainComponentTest() { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }
    // The panel is destroyed first, while its look and feel is still the default; only then is the
    // default cleared.
    ~MainComponentTest() override
    {
        panel = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    // Each call builds a fresh panel over the fixture's processor and replaces any earlier one.
    // Parameters set before the call are therefore part of the panel's starting state.
    MainComponent& open()
    {
        panel = std::make_unique<MainComponent>(processor);
        return *panel;
    }

    // The panel's children of one type, in the order they were added.
    template <typename Type> std::vector<Type*> children()
    {
        std::vector<Type*> found;
        for (auto* child : panel->getChildren())
            if (auto* typed = dynamic_cast<Type*>(child))
                found.push_back(typed);
        return found;
    }
};

TEST_F(MainComponentTest, PlacesEveryControlOnItsCentre)
{
    open();
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 1200, 500));
    // Each knob is 128 square with its top at 72 and its left edge at its centre minus 64. For
    // example, the input knob centred at 212 spans 148 to 276.
    const auto knobs = children<ZelvoUI::RotaryKnobSlider>();  // input, output, threshold, bass, middle, treble
    ASSERT_EQ(knobs.size(), 6u);
    const int knobCentres[] = {212, 1070, 410, 608, 740, 872};
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ(knobs[i]->getBounds(), juce::Rectangle<int>(knobCentres[i] - 64, 72, 128, 128)) << i;

    const auto switches = children<ZelvoUI::ToggleSwitchButtonContainer>();  // gate, tone, cabinet, bypass
    ASSERT_EQ(switches.size(), 4u);
    // Four switches are found but only three centres are listed. The first three sit in the knob
    // row, 64 square with their top at 104, so the gate centred at 311 spans 279 to 343. The
    // fourth is checked on its own below.
    const int switchCentres[] = {311, 509, 971};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(switches[i]->getBounds(), juce::Rectangle<int>(switchCentres[i] - 32, 104, 64, 64)) << i;
    // Bypass, in the cabinet row between the library button and the icons.
    EXPECT_EQ(switches[3]->getBounds(), juce::Rectangle<int>(188, 408, 64, 64));

    // Both selectors share a left edge of 400 and a width of 734. They sit in the rows at 318 and
    // 408, the same rows as the two icons checked next.
    EXPECT_EQ(panel->modelSelector().getBounds(), juce::Rectangle<int>(400, 318, 734, 64));
    EXPECT_EQ(panel->irSelector().getBounds(), juce::Rectangle<int>(400, 408, 734, 64));
    const auto icons = children<CustomStaticIcon>();  // amplifier, cabinet
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0]->getBounds(), juce::Rectangle<int>(310, 318, 82, 64));
    EXPECT_EQ(icons[1]->getBounds(), juce::Rectangle<int>(310, 408, 82, 64));
    // There is exactly one icon button, and its tooltip is what identifies it.
    const auto buttons = children<CustomIconButton>();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->getBounds(), juce::Rectangle<int>(69, 409, 62, 62));
    EXPECT_EQ(buttons[0]->getTooltip(), "Library folders...");

    // The meters at the ends of the control plate, clear of the knobs beside them.
    EXPECT_EQ(panel->inputLevelMeter().getBounds(), juce::Rectangle<int>(21, 41, 44, 190));
    EXPECT_EQ(panel->outputLevelMeter().getBounds(), juce::Rectangle<int>(1135, 41, 44, 190));
    // Every meter is checked against every knob. The input meter ends at x 65, left of the input
    // knob's edge at 148, and the output meter starts at 1135, right of the output knob's edge at
    // 1134.
    for (const auto* meter : {&panel->inputLevelMeter(), &panel->outputLevelMeter()})
        for (const auto* knob : knobs)
            EXPECT_FALSE(meter->getBounds().intersects(knob->getBounds())) << knob->getComponentID();

    // The rendering is only written out for inspection; none of its pixels are asserted.
    vantrel::test::writeTestImage(vantrel::test::renderComponent(*panel), "main-component");
}

TEST_F(MainComponentTest, BubblesShowValuesWithTheirUnitsAndSwitchStates)
{
    // The gate is turned off before the panel exists, so its switch must read the parameter's
    // value when it is built rather than learn it from a later update.
    setPlain(ParameterIds::noiseGateActive, 0.0f);
    open();
    const auto knobs = children<ZelvoUI::RotaryKnobSlider>();
    ASSERT_EQ(knobs.size(), 6u);
    // Input and threshold put a space before the unit, while bass does not.
    EXPECT_EQ(knobs[0]->getBubbleText(), "0.0 dB") << "input";
    EXPECT_EQ(knobs[2]->getBubbleText(), "-80.0 dB") << "threshold";
    EXPECT_EQ(knobs[3]->getBubbleText(), "0.0dB") << "bass";

    // The gate was off before the panel opened; the tone switch starts off, the cabinet on.
    const auto switches = children<ZelvoUI::ToggleSwitchButtonContainer>();
    ASSERT_EQ(switches.size(), 4u);
    EXPECT_EQ(switches[0]->getSwitch().getBubbleText(), "Off");
    EXPECT_EQ(switches[1]->getSwitch().getBubbleText(), "Off");
    EXPECT_EQ(switches[2]->getSwitch().getBubbleText(), "On");
    EXPECT_EQ(switches[3]->getSwitch().getBubbleText(), "Off") << "bypass";

    // The click's effect on the parameter and on the bubble is checked only after the queued
    // messages have been delivered.
    switches[0]->getSwitch().triggerClick();
    deliverMessages();
    EXPECT_TRUE(processor.getParameterTree()->getRawParameterValue(ParameterIds::noiseGateActive)->load() > 0.5f);
    EXPECT_EQ(switches[0]->getSwitch().getBubbleText(), "On");

    // This change is made through the host path after the panel is open, so the knob's bubble must
    // follow the parameter, not only its own drag.
    setPlain(ParameterIds::bass, 4.5f);
    deliverMessages();
    EXPECT_EQ(knobs[3]->getBubbleText(), "4.5dB");
}

TEST_F(MainComponentTest, AChosenModelMarksThePresetChangedBeforeItLoads)
{
    open();
    ASSERT_FALSE(processor.getPresetsLibrary().isModified());
    // A file that will not load still counts as a change of the preset.
    panel->modelSelector().onAssetSelected(settingsFolder.root.getChildFile("gone.nam"));
    EXPECT_TRUE(processor.getPresetsLibrary().isModified());

    const juce::File data(VANTREL_TEST_DATA_DIR);
    const auto model = data.getChildFile("wavenet-small-crlf.nam");
    const auto cabinet = data.getChildFile("cab-44k-16bit-mono.wav");
    // Each selection starts from a cleared modified flag, so each one is shown to set the flag on
    // its own.
    processor.getPresetsLibrary().setModified(false);
    panel->modelSelector().onAssetSelected(model);
    EXPECT_TRUE(processor.getPresetsLibrary().isModified());
    EXPECT_EQ(processor.getRequestedModelPath(), model.getFullPathName());

    processor.getPresetsLibrary().setModified(false);
    panel->irSelector().onAssetSelected(cabinet);
    EXPECT_TRUE(processor.getPresetsLibrary().isModified());
    EXPECT_EQ(processor.getRequestedIRPath(), cabinet.getFullPathName());
}

TEST_F(MainComponentTest, EmptyLibrariesSayNothingWasFoundAndLeadToTheLibraryFolders)
{
    open();
    // The texts on the selectors' buttons are only checked once both library scans report that
    // they are no longer scanning, after a wait of up to ten seconds.
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] { return !panel->modelSelector().isScanning() && !panel->irSelector().isScanning(); }, 10000))
        << "the library scans did not finish";
    int libraryFoldersShown = 0;
    // Each click on either selector's folder row adds one to this count.
    panel->onShowLibraryFolders = [&] { ++libraryFoldersShown; };
    for (auto* selector : {&panel->modelSelector(), &panel->irSelector()}) {
        EXPECT_TRUE(selector->getFolderButton().getButtonText().startsWith("No folders found"));
        EXPECT_EQ(selector->getAssetButton().getButtonText(), "No assets found");
        // Clicked as a user would, through the selector's own child.
        auto* folderRow = dynamic_cast<juce::Button*>(selector->getChildComponent(0));
        ASSERT_NE(folderRow, nullptr);
        folderRow->triggerClick();
        deliverMessages();
    }
    EXPECT_EQ(libraryFoldersShown, 2) << "an empty selector leads to the library folders";
    // The default "missing" tells an absent key apart from an empty one, so the check proves the
    // key exists and holds an empty string.
    EXPECT_EQ(processor.getSettings()->getValue("namLibraryRoots", "missing"), "") << "the empty list is stored";
}

}  // namespace
