#pragma once
// The user guide: a PDF in the product's resource folder, opened in the desktop's viewer.
// Message thread.
#include <juce_core/juce_core.h>

namespace ZelvoUI {

// Opens the guide with xdg-open, or tells the user where it was looked for.
void openUserGuide();

}  // namespace ZelvoUI
