#pragma once
// The menus that bind MIDI controllers: for one target, "MIDI Learn" (ticked while it waits for
// a controller; choosing it again cancels) and "Forget MIDI" with the controller's number; and
// the main menu's "MIDI" section, one such submenu per fixed action.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/midi_control.h"

namespace ZelvoUI::MidiLearnMenu {

juce::PopupMenu create(MidiControl& control, int target);
void addActions(juce::PopupMenu& menu, MidiControl& control);
// What the toolbar says while a target waits for a controller.
juce::String waitingText(int target);

}  // namespace ZelvoUI::MidiLearnMenu
