#pragma once
// The main menu's "Model" section: whether models play at their own sample rate, at a common
// loudness, and driven as at their capture interface. Each item flips one switch, remembered
// as the player's choice.
// Message thread only; the settings must outlive the menu.
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/model_settings.h"

void addModelSection(juce::PopupMenu& menu, ModelSettings& settings);
