#pragma once
// A popup window that shows a caller's content component, sized around it; launched through
// PopupWindow::LaunchOptions. It follows its content's size and deletes owned content with itself.
// Message thread only; allocates when built.
#include "ui/windows/popup_window.h"

namespace ZelvoUI {

class DefaultPopupWindow : public PopupWindow {
public:
    // Takes the options' content over.
    explicit DefaultPopupWindow(LaunchOptions& options);
    ~DefaultPopupWindow() override;

    void childBoundsChanged(juce::Component* child) override;

private:
    void fitToContent();

    juce::Component::SafePointer<juce::Component> content;
    bool ownsContent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DefaultPopupWindow)
};

}  // namespace ZelvoUI
