/*
 * Shows an alert window built by the associated component's look and feel, or the default one, and
 * keeps a safe pointer to it so a later show or close can dismiss it. The chosen button's value
 * goes to the caller's callback.
 */
#include "ui/windows/scoped_message_box.h"

namespace ZelvoUI {

void ScopedMessageBox::show(const juce::MessageBoxOptions& options, std::function<void(int)> onResult)
{
    // Dismisses any box still open first, so at most one is tracked at a time.
    close();
    auto* associated = options.getAssociatedComponent();
    auto& lookAndFeel =
        associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    auto* alert = lookAndFeel.createAlertWindow(options.getTitle(), options.getMessage(), options.getButtonText(0),
                                                options.getButtonText(1), options.getButtonText(2),
                                                options.getIconType(), options.getNumButtons(), associated);
    // The safe pointer clears itself once the box is deleted, so isShowing turns false after any
    // dismissal.
    box = alert;
    // The modal manager deletes the box once it is dismissed, or closed by close().
    alert->enterModalState(true, juce::ModalCallbackFunction::create([onResult = std::move(onResult)](int result) {
                               // An empty callback is allowed; the result is then dropped.
                               if (onResult)
                                   onResult(result);
                           }),
                           true);
}

void ScopedMessageBox::close()
{
    // Exiting with 0 is why a box closed here reports 0 to its callback.
    if (box != nullptr)
        box->exitModalState(0);
    box = nullptr;
}

}  // namespace ZelvoUI
