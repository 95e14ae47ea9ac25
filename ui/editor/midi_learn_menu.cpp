/*
 * Builds the MIDI Learn popup menus from a MidiControl. create gives one target's two items, whose
 * callbacks start, cancel or forget that target's binding. addActions nests one such menu per
 * target under a "MIDI" header. Ticks and CC numbers are read once, when the menu is built.
 */
#include "ui/editor/midi_learn_menu.h"

namespace ZelvoUI::MidiLearnMenu {

juce::PopupMenu create(MidiControl& control, int target)
{
    const bool learning = control.getLearningTarget() == target;
    const int controller = control.controllerOf(target);
    juce::PopupMenu menu;
    // learning is captured as it was when the menu was built, so the ticked item cancels when
    // chosen. control is held by reference, so it must outlive the menu.
    menu.addItem("MIDI Learn", true, learning, [&control, target, learning] {
        if (learning)
            control.cancelLearning();
        else
            control.startLearning(target);
    });
    menu.addItem(controller == MidiBindings::none ? juce::String("Forget MIDI")
                                                  : "Forget MIDI (CC " + juce::String(controller) + ")",
                 controller != MidiBindings::none, false, [&control, target] { control.forget(target); });
    return menu;
}

void addActions(juce::PopupMenu& menu, MidiControl& control)
{
    menu.addSectionHeader("MIDI");
    // Covers each target from bypass up to, but not including, count; a submenu is ticked while
    // its target waits.
    for (int target = MidiTargets::bypass; target < MidiTargets::count; ++target) {
        const int controller = control.controllerOf(target);
        const juce::String name = MidiTargets::definitionOf(target).name;
        menu.addSubMenu(controller == MidiBindings::none ? name : name + " (CC " + juce::String(controller) + ")",
                        create(control, target), true, nullptr, control.getLearningTarget() == target);
    }
}

juce::String waitingText(int target)
{
    return "MIDI Learn: move a control for " + juce::String(MidiTargets::definitionOf(target).name) +
           " (Esc cancels)";
}

}  // namespace ZelvoUI::MidiLearnMenu
