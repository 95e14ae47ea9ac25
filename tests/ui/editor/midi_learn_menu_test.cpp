// MIDI Learn from the editor: a right-click on a knob opens its menu instead of turning it,
// "MIDI Learn" marks the knob until a controller arrives, which then moves it; Escape, a second
// choice or a click on the control cancel; the main menu's MIDI section binds the fixed actions.
// The panel with the marked knob, and the editor bypassed, go to the test output. (Menus on the
// desktop need a display: the end-to-end run photographs the MIDI menu.)
#include <gtest/gtest.h>

#include "processor/midi_targets.h"
#include "tests/support/message_loop.h"
#include "tests/ui/editor/editor_fixture.h"
#include "tests/ui/rendering.h"
#include "tests/ui/simulated_mouse.h"
#include "ui/editor/tool_bar.h"
#include "ui/editor/zelvo_nam_audio_processor_editor.h"
#include "ui/look/theme.h"

namespace {

constexpr int trebleTarget = 8;  // the parameter table's last entry

std::vector<juce::PopupMenu::Item> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back(it.getItem());
    return items;
}

const juce::PopupMenu::Item* find(const std::vector<juce::PopupMenu::Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

struct MidiLearnTest : vantrel::test::EditorFixture {
    std::unique_ptr<ZelvoNAMAudioProcessorEditor> editor {
        static_cast<ZelvoNAMAudioProcessorEditor*>(ZelvoNAMAudioProcessorEditor::create(processor))};
    MainComponent& panel = editor->getMainComponent();
    juce::PopupMenu shownMenu;
    juce::Component* shownFor = nullptr;
    juce::AudioBuffer<float> block {2, 64};

    MidiLearnTest()
    {
        processor.prepareToPlay(48000.0, 64);
        panel.showMidiMenu = [this](juce::PopupMenu menu, juce::Component& control) {
            shownMenu = std::move(menu);
            shownFor = &control;
        };
    }

    // A controller through the audio thread, then the processor's and the editor's timers.
    void sendController(int number, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, number, value), 0);
        block.clear();  // silence, so the meters in the pictures show none
        processor.processBlock(block, midi);
        processor.getMidiControl().performPendingRequests();
        editor->timerCallback();
    }

    void rightClick(vantrel::test::SimulatedMouse& mouse, juce::Component& control)
    {
        const auto centre = control.getLocalBounds().getCentre().toFloat();
        mouse.press(control, centre, juce::ModifierKeys::rightButtonModifier);
        mouse.release(control, centre);
    }

    ToolBar& toolBar()
    {
        for (auto* child : editor->getChildComponent(0)->getChildren())
            if (auto* found = dynamic_cast<ToolBar*>(child))
                return *found;
        throw std::runtime_error("no toolbar");
    }

    MidiControl& control() { return processor.getMidiControl(); }
    juce::Button& notification() { return *dynamic_cast<juce::Button*>(toolBar().findChildWithID("notification")); }
    float treble() { return processor.getParameterTree()->getRawParameterValue(ParameterIds::treble)->load(); }
};

TEST_F(MidiLearnTest, RightClickLearnsAControllerThatThenMovesTheKnob)
{
    vantrel::test::SimulatedMouse mouse(*editor);
    auto& knob = *dynamic_cast<juce::Slider*>(panel.findChildWithID(ParameterIds::treble));
    const float start = treble();
    rightClick(mouse, knob);
    ASSERT_EQ(shownFor, &knob) << "the right-click opened no menu";
    EXPECT_EQ(treble(), start) << "the right-click turned the knob";
    auto items = itemsOf(shownMenu);
    ASSERT_NE(find(items, "MIDI Learn"), nullptr);
    EXPECT_FALSE(find(items, "MIDI Learn")->isTicked);
    EXPECT_FALSE(find(items, "Forget MIDI")->isEnabled);

    find(items, "MIDI Learn")->action();
    editor->timerCallback();
    EXPECT_EQ(processor.getMidiControl().getLearningTarget(), trebleTarget);
    EXPECT_TRUE(notification().isVisible());
    EXPECT_TRUE(notification().getButtonText().contains("Treble")) << notification().getButtonText();
    // The waiting knob is outlined in the accent colour, just inside its bounds.
    const auto image = vantrel::test::renderComponent(panel);
    vantrel::test::writeTestImage(image, "midi-learn-panel");
    const auto edge = knob.getBounds().getCentre().withX(knob.getX() + 1);
    EXPECT_EQ(image.getPixelAt(edge.x, edge.y).getARGB(), ZelvoUI::Theme::get().accentColour.getARGB());

    sendController(21, 5);  // the teaching message binds and does nothing else
    EXPECT_EQ(processor.getMidiControl().controllerOf(trebleTarget), 21);
    EXPECT_EQ(treble(), start);
    EXPECT_FALSE(notification().isVisible());

    // A note that came while learning, such as a new version's, outlasts the learning.
    control().startLearning(trebleTarget);
    editor->timerCallback();
    toolBar().showNotification("A new version is out", [] {});
    control().cancelLearning();
    editor->timerCallback();
    EXPECT_TRUE(notification().isVisible());
    toolBar().hideNotification();

    sendController(21, 127);
    EXPECT_EQ(treble(), 20.0f);
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return knob.getValue() == 20.0; }, 5000))
        << "the knob did not follow";

    rightClick(mouse, knob);
    items = itemsOf(shownMenu);
    ASSERT_NE(find(items, "Forget MIDI (CC 21)"), nullptr);
    find(items, "Forget MIDI (CC 21)")->action();
    sendController(21, 0);
    EXPECT_EQ(treble(), 20.0f) << "a forgotten controller still moved the knob";
}

TEST_F(MidiLearnTest, EscapeASecondChoiceOrAClickOnTheControlCancels)
{
    vantrel::test::SimulatedMouse mouse(*editor);
    auto& gate = *panel.findChildWithID(ParameterIds::noiseGateActive);
    auto& control = processor.getMidiControl();
    const struct {
        const char* how;
        std::function<void()> cancel;
    } cases[] = {
        {"Escape", [&] { panel.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }},
        {"MIDI Learn again",
         [&] {
             rightClick(mouse, gate);
             EXPECT_TRUE(find(itemsOf(shownMenu), "MIDI Learn")->isTicked);
             find(itemsOf(shownMenu), "MIDI Learn")->action();
         }},
        {"a click on the switch",
         [&] {
             const auto centre = gate.getLocalBounds().getCentre().toFloat();
             mouse.press(gate, centre);
             mouse.release(gate, centre);
         }},
    };
    for (const auto& c : cases) {
        control.startLearning(3);
        editor->timerCallback();
        c.cancel();
        editor->timerCallback();
        EXPECT_EQ(control.getLearningTarget(), MidiBindings::none) << c.how;
        EXPECT_FALSE(notification().isVisible()) << c.how;
        sendController(30, 127);
        EXPECT_EQ(control.controllerOf(3), MidiBindings::none) << c.how;
    }
}

TEST_F(MidiLearnTest, TheMainMenusMidiSectionBindsTheFixedActions)
{
    auto menu = itemsOf(toolBar().createMainMenu());
    const auto header = std::find_if(menu.begin(), menu.end(), [](const auto& item) { return item.text == "MIDI"; });
    ASSERT_NE(header, menu.end());
    EXPECT_TRUE(header->isSectionHeader);
    const juce::StringArray actions {"Bypass", "Next preset", "Previous preset", "A/B", "Tuner"};
    for (int i = 0; i < actions.size(); ++i)
        EXPECT_EQ(header[i + 1].text, actions[i]);

    find(itemsOf(*find(menu, "Next preset")->subMenu), "MIDI Learn")->action();
    sendController(30, 0);
    menu = itemsOf(toolBar().createMainMenu());
    ASSERT_NE(find(menu, "Next preset (CC 30)"), nullptr);

    // A bound bypass shows on the panel's switch as the host's parameter moves it.
    find(itemsOf(*find(menu, "Bypass")->subMenu), "MIDI Learn")->action();
    sendController(31, 0);
    sendController(31, 127);
    auto& bypass = *dynamic_cast<ZelvoUI::ToggleSwitchButtonContainer*>(panel.findChildWithID("bypass"));
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return bypass.getToggleState(); }, 5000));
    editor->timerCallback();
    for (const float scale : {0.75f, 2.0f}) {
        editor->setScale(false, scale);
        vantrel::test::writeTestImage(vantrel::test::renderComponent(*editor),
                                      "midi-bypassed-editor-" + juce::String(scale, 2));
    }
}

}  // namespace
