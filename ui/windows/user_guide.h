#pragma once
// The user guide: a PDF in the product's resource folder, opened in the desktop's viewer.
// Message thread.
#include <juce_core/juce_core.h>

namespace ZelvoUI {

// The folder that holds "userguide.pdf" for the program at `executable`: the nearest folder
// above it whose name contains the product name when that holds the guide, else
// share/Vantrel beside the executable's folder when that does. When neither holds it, the
// first of the two (the file-system root when no folder above carries the product name).
juce::File findResourceFolder(const juce::File& executable);

// Opens the guide with xdg-open, or tells the user where it was looked for.
void openUserGuide();

}  // namespace ZelvoUI
