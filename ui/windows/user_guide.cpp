#include "ui/windows/user_guide.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "system/detached_process.h"

namespace ZelvoUI {
namespace {

constexpr const char* guideFileName = "userguide.pdf";
constexpr const char* productName = "Vantrel";

void showWarning(const juce::String& text)
{
    juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                     .withIconType(juce::MessageBoxIconType::WarningIcon)
                                     .withTitle("User Guide")
                                     .withMessage(text)
                                     .withButton("OK"),
                                 nullptr);
}

}  // namespace

juce::File findResourceFolder(const juce::File& executable)
{
    const auto executableFolder = executable.getParentDirectory();
    auto folder = executableFolder;
    while (!folder.isRoot() && !folder.getFileName().contains(productName))
        folder = folder.getParentDirectory();

    if (!folder.getChildFile(guideFileName).existsAsFile()) {
        const auto installed = executableFolder.getParentDirectory().getChildFile("share").getChildFile(productName);
        if (installed.getChildFile(guideFileName).existsAsFile())
            return installed;
    }
    return folder;
}

void openUserGuide()
{
    const auto folder = findResourceFolder(juce::File::getSpecialLocation(juce::File::currentExecutableFile));
    const auto guide = folder.getChildFile(guideFileName);
    if (!guide.existsAsFile()) {
        showWarning("Can't find " + folder.getFullPathName());
        return;
    }
    // The path is one argument of its own: no shell ever reads it.
    if (!ZelvoSystem::launchDetached("xdg-open", {guide.getFullPathName()}))
        showWarning("Can't open " + guide.getFullPathName() + "\n\nxdg-open could not be started.");
}

}  // namespace ZelvoUI
