/*
 * Locates the guide PDF in the resource folder found from the running executable and opens it with
 * xdg-open as a detached process. Each failure is shown to the user as an asynchronous warning box
 * rather than returned.
 */
#include "ui/windows/user_guide.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "system/detached_process.h"
#include "system/resource_folder.h"

namespace ZelvoUI {
namespace {

constexpr const char* guideFileName = "userguide.pdf";

void showWarning(const juce::String& text)
{
    // No callback is passed, so nothing waits on the warning.
    juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                     .withIconType(juce::MessageBoxIconType::WarningIcon)
                                     .withTitle("User Guide")
                                     .withMessage(text)
                                     .withButton("OK"),
                                 nullptr);
}

}  // namespace

void openUserGuide()
{
    const auto folder = ZelvoSystem::findResourceFolder(
        juce::File::getSpecialLocation(juce::File::currentExecutableFile), guideFileName);
    const auto guide = folder.getChildFile(guideFileName);
    // The warning names the folder that was searched, so the user sees where the guide was
    // expected.
    if (!guide.existsAsFile()) {
        showWarning("Can't find " + folder.getFullPathName());
        return;
    }
    // The path is one argument of its own: no shell ever reads it.
    if (!ZelvoSystem::launchDetached("xdg-open", {guide.getFullPathName()}))
        showWarning("Can't open " + guide.getFullPathName() + "\n\nxdg-open could not be started.");
}

}  // namespace ZelvoUI
