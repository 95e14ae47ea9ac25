#pragma once
// Owns the one message box a component shows at a time: showing another closes the previous,
// and destroying the owner closes the box that is still open.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ZelvoUI {

class ScopedMessageBox {
public:
    ScopedMessageBox() = default;
    ~ScopedMessageBox() { close(); }

    // Shows an asynchronous box drawn by the associated component's look and feel. onResult gets
    // the chosen button's value: with one button 0; with two 1 for the first and 0 for the
    // second. A box closed by close() or by a newer box reports 0.
    void show(const juce::MessageBoxOptions& options, std::function<void(int)> onResult = {});
    void close();
    bool isShowing() const { return box != nullptr; }

private:
    juce::Component::SafePointer<juce::AlertWindow> box;

    JUCE_DECLARE_NON_COPYABLE(ScopedMessageBox)
};

}  // namespace ZelvoUI
