#include "ui/windows/default_popup_window.h"

namespace ZelvoUI {

namespace {

bool anyWindowIsAlwaysOnTop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent(i)->isAlwaysOnTop())
            return true;
    return false;
}

}  // namespace

DefaultPopupWindow::DefaultPopupWindow(LaunchOptions& options)
    : PopupWindow(options.title, nullptr, options)
{
    // Hiding a modal window ends its modal state, which deletes a window launched asynchronously.
    onClose = [this] { setVisible(false); };

    ownsContent = options.content.willDeleteObject();
    content = options.content.release();

    if (content != nullptr) {
        content->setTopLeftPosition(0, 0);
        addContent(*content);
        content->setInterceptsMouseClicks(false, true);
    }

    fitToContent();
    // Without any screen (a headless run) there is nothing to centre on.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreAroundComponent(options.componentToCentreAround, getWidth(), getHeight());
    setResizable(options.resizable);
    // Otherwise an always-on-top main window would hide it.
    setAlwaysOnTop(anyWindowIsAlwaysOnTop());
}

DefaultPopupWindow::~DefaultPopupWindow()
{
    if (ownsContent)
        delete content.getComponent();
}

void DefaultPopupWindow::childBoundsChanged(juce::Component* child)
{
    if (child == &contentHolder)
        fitToContent();
}

void DefaultPopupWindow::fitToContent()
{
    const auto size = content != nullptr ? content->getLocalBounds() : juce::Rectangle<int>();
    setContentSize(size.getWidth(), size.getHeight());
}

}  // namespace ZelvoUI
