/*
 * Builds the Library Folders window: two folder editors seeded with the current roots and wired to
 * the owner's callbacks, plus an Ok button. Ok, like the window manager's close, runs the owner's
 * close callback. resized puts Ok at the bottom right and splits the rest evenly between the
 * editors around a fixed gap.
 */
#include "ui/windows/library_paths_window.h"

namespace {

constexpr int initialWidth = 460;
constexpr int initialHeight = 420;
constexpr int contentMargin = 16;
constexpr int buttonSpacing = 12;
constexpr int gapBetweenEditors = 32;

}  // namespace

LibraryPathsWindow::LibraryPathsWindow(const juce::Array<juce::File>& namRoots, const juce::Array<juce::File>& irRoots,
                                       RootsCallback onNamRootsChanged, RootsCallback onIrRootsChanged,
                                       std::function<void()> onClose)
    : ZelvoUI::PopupWindow("Library Folders", std::move(onClose))
{
    okButton.setButtonText("Ok");
    setUpDefaultButton(okButton, juce::KeyPress::returnKey);

    setResizable(true);
    setAlwaysOnTop(true);
    addContent(okButton);

    modelFolderEditor.setPaths(namRoots);
    irFolderEditor.setPaths(irRoots);
    // The callbacks are attached after setPaths, which reports nothing anyway, so seeding never
    // calls them.
    modelFolderEditor.onChanged = std::move(onNamRootsChanged);
    irFolderEditor.onChanged = std::move(onIrRootsChanged);
    addContent(modelFolderEditor);
    addContent(irFolderEditor);

    // A headless run has no screen to centre on.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize(initialWidth, initialHeight);
    else
        setSize(initialWidth, initialHeight);
    // The limits come after the size because setResizeLimits also applies them to the current
    // bounds.
    setResizeLimits(360, 360, 1000, 800);
}

LibraryPathsWindow::~LibraryPathsWindow() = default;

void LibraryPathsWindow::userTriedToCloseWindow()
{
    if (onClose)
        onClose();
}

void LibraryPathsWindow::resized()
{
    ZelvoUI::PopupWindow::resized();
    const auto content = getContentLocalBounds();
    const int buttonHeight = getLookAndFeel().getAlertWindowButtonHeight();
    const int buttonWidth = getLookAndFeel().getTextButtonWidthToFitText(okButton, buttonHeight);
    // Ok sits contentMargin in from the right edge and buttonSpacing up from the bottom of the
    // content area.
    okButton.setBounds(content.getWidth() - buttonWidth - contentMargin,
                       content.getHeight() - buttonHeight - buttonSpacing, buttonWidth, buttonHeight);

    auto area = content.reduced(contentMargin);
    area.removeFromBottom(buttonHeight + buttonSpacing);
    area.removeFromTop(buttonSpacing);
    const int available = area.getHeight();
    modelFolderEditor.setBounds(
        area.removeFromTop(std::max(0, std::min(available, (available - gapBetweenEditors) / 2))));
    area.removeFromTop(gapBetweenEditors);
    irFolderEditor.setBounds(area);
}
