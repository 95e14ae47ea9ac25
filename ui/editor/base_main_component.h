#pragma once
// The product's main panel as the editor frame sees it.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class BaseMainComponent : public juce::Component {
public:
    // Whether the panel's controls show value bubbles.
    virtual void setShowBubbles(bool show) = 0;
};

}  // namespace ZelvoUI
