#pragma once
// The toolbar button that opens and closes the tuner: a tuning fork drawn in code in the
// toolbar icons' manner, lit while the tuner is open.
// Message thread only.
#include "ui/controls/tool_bar_button.h"

namespace ZelvoUI {

class TunerButton : public ToolBarButton {
public:
    TunerButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TunerButton)
};

}  // namespace ZelvoUI
