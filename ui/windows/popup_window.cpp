/*
 * Implements the shared frameless popup. It is a transparent window whose panel, shadow and
 * outline are painted inside a margin, with an optional title and close cross, a content holder
 * for children, mouse dragging and an optional resize border. Derived windows call setContentSize
 * to fit the window around their content, and setUpDefaultButton to route a button and its key to
 * onClose. LaunchOptions builds a DefaultPopupWindow and can run it modally, deleting it when
 * dismissed.
 */
#include "ui/windows/popup_window.h"

#include "ui/look/theme.h"
#include "ui/windows/default_popup_window.h"

namespace ZelvoUI {

PopupWindow::CloseButton::CloseButton()
    : juce::Button("close")
{ }

void PopupWindow::CloseButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    const auto& theme = Theme::get();
    const auto bounds = getLocalBounds().toFloat();

    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown) {
        g.setColour(theme.highlightFillColour);
        g.fillRoundedRectangle(bounds, 4.0f);
    }

    constexpr float inset = 0.3f;
    const float x1 = bounds.getX() + inset * bounds.getWidth();
    const float y1 = bounds.getY() + inset * bounds.getHeight();
    // The cross spans the middle 40 percent each way: on a 20 x 20 button it runs from 6 to 14.
    // The jmax keeps it from inverting.
    const float x2 = x1 + juce::jmax(0.0f, bounds.getWidth() - 2.0f * inset * bounds.getWidth());
    const float y2 = y1 + juce::jmax(0.0f, bounds.getHeight() - 2.0f * inset * bounds.getHeight());

    juce::Path cross;
    cross.startNewSubPath(x1, y1);
    cross.lineTo(x2, y2);
    cross.startNewSubPath(x2, y1);
    cross.lineTo(x1, y2);

    g.setColour(theme.iconColour(
        {.enabled = isEnabled(), .down = shouldDrawButtonAsDown, .highlighted = shouldDrawButtonAsHighlighted},
        theme.crossColour));
    g.strokePath(cross, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PopupWindow::ContentComponent::childBoundsChanged(juce::Component*)
{
    // Any content child's size change reaches the window as a change of the holder, which
    // DefaultPopupWindow uses to refit itself.
    if (auto* parent = getParentComponent())
        parent->childBoundsChanged(this);
}

PopupWindow::PopupWindow(const juce::String& title, std::function<void()> onCloseCallback, PopupFrameOptions frame)
    : juce::TopLevelWindow(title, false),
      onClose(std::move(onCloseCallback))
{
    setOpaque(false);
    // This is the initial size; derived windows replace it through setContentSize or setSize.
    setSize(800, 600);
    setUsingNativeTitleBar(false);
    setDropShadowEnabled(false);

    // The whole top edge stays on screen so the window can always be dragged back.
    constrainer.setMinimumOnscreenAmounts(0x10000, 16, 24, 16);

    if (frame.showTitle) {
        titleLabel.setText(title, juce::dontSendNotification);
        titleLabel.setJustificationType(juce::Justification::centred);
        titleLabel.setFont(Theme::get().titleFont());
        titleLabel.setColour(juce::Label::textColourId, Theme::get().titleTextColour);
        // Clicks fall through to the window, so the title drags it too.
        titleLabel.setInterceptsMouseClicks(false, false);
        addAndMakeVisible(titleLabel);
    } else {
        // With no title, the content starts at the panel's top, because every layout here adds
        // titleHeight.
        titleHeight = 0;
    }

    if (frame.showCloseButton) {
        // Escape and the cross both run onClose.
        setUpDefaultButton(closeButton, juce::KeyPress::escapeKey);
        addAndMakeVisible(closeButton);
    }

    contentHolder.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(contentHolder);

    // Adding to the desktop here means derived constructors already have a peer when setResizable
    // hands it the constrainer.
    addToDesktop();
}

PopupWindow::~PopupWindow() = default;

void PopupWindow::setResizable(bool shouldBeResizable)
{
    resizable = shouldBeResizable;

    // The border is created only once; calling again with true keeps the existing one.
    if (resizable && resizeBorder == nullptr) {
        resizeBorder = std::make_unique<juce::ResizableBorderComponent>(this, &constrainer);
        addAndMakeVisible(*resizeBorder);
    } else if (!resizable) {
        resizeBorder.reset();
    }

    if (auto* peer = getPeer())
        peer->setConstrainer(resizable ? &constrainer : nullptr);

    // Lays the window out again so a new border is placed at once.
    resized();
}

void PopupWindow::setResizeLimits(int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight)
{
    constrainer.setSizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // Applies the new limits right away to the current panel, which is the window bounds less the
    // margin.
    constrainer.setBoundsForComponent(this, getBounds().reduced(margin), false, false, false, false);
}

void PopupWindow::setContentSize(int width, int height)
{
    const int edge = cornerSize + margin;
    setSize(width + 2 * edge, height + titleHeight + 2 * edge);
    // The holder is placed after setSize because setSize runs resized, which puts the holder at
    // margin rather than at edge.
    contentHolder.setBounds(edge, edge + titleHeight, width, height);
}

void PopupWindow::addContent(juce::Component& component, int zOrder)
{
    // Content goes into the holder, not the window, so its coordinates start at the content area's
    // corner.
    contentHolder.addAndMakeVisible(component, zOrder);
}

void PopupWindow::mouseDown(const juce::MouseEvent& event)
{
    // Any click that reaches the window itself, such as on the frame, the title or click-through
    // children, starts a drag.
    dragger.startDraggingComponent(this, event);
}

void PopupWindow::mouseDrag(const juce::MouseEvent& event)
{
    // Passing no constrainer means dragging ignores the on-screen limits set on constrainer.
    dragger.dragComponent(this, event, nullptr);
}

float PopupWindow::getDesktopScaleFactor() const
{
    // Popup windows keep their own size whatever the desktop's global scale.
    return 1.0f;
}

void PopupWindow::paint(juce::Graphics& g)
{
    const auto& theme = Theme::get();
    // The margin around the panel stays transparent and holds the painted shadow.
    const auto panel = getLocalBounds().reduced(margin).toFloat();

    juce::Path path;
    path.addRoundedRectangle(panel, static_cast<float>(cornerSize));

    // The shadow is drawn before the fill so the panel covers its inner part.
    juce::DropShadow(juce::Colours::black.withAlpha(0.5f), shadowRadius, {shadowOffset, shadowOffset})
        .drawForPath(g, path);
    g.setColour(theme.popupBackgroundColour);
    g.fillPath(path);
    g.setColour(theme.popupBackgroundColour.brighter(1.0f));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void PopupWindow::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    if (resizeBorder != nullptr) {
        resizeBorder->setVisible(true);
        // The border covers the panel and is sent to the back, so it catches only the clicks that
        // no other child takes.
        resizeBorder->setBorderThickness(juce::BorderSize<int>(borderThickness));
        resizeBorder->setBounds(margin, margin, width - 2 * margin, height - 2 * margin);
        resizeBorder->toBack();
    }

    // The close cross is a square of titleHeight - 4 in the top right, 4 px below the panel's top,
    // level with the title.
    closeButton.setBounds(width - margin - titleHeight, margin + 4, titleHeight - 4, titleHeight - 4);
    titleLabel.setBounds(margin, margin + 4, width - 2 * margin, titleHeight - 4);
    // jmax keeps the holder's size non-negative when the window is smaller than its frame.
    contentHolder.setBounds(margin, margin + titleHeight, juce::jmax(0, width - 2 * margin),
                            juce::jmax(0, height - titleHeight - 2 * margin));
}

int PopupWindow::getDesktopWindowStyleFlags() const
{
    // The panel draws its own shadow inside the transparent margin.
    return (juce::TopLevelWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowHasDropShadow) |
           juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowIsSemiTransparent;
}

void PopupWindow::setUpDefaultButton(juce::Button& button, int keyCode)
{
    button.setWantsKeyboardFocus(true);
    button.setExplicitFocusOrder(1);
    // The button is first in keyboard focus order, but clicking it does not take focus; its
    // shortcut key clicks it.
    button.setMouseClickGrabsKeyboardFocus(false);
    button.addShortcut(juce::KeyPress(keyCode));
    // This replaces any earlier onClick on the button, and does nothing when onClose is empty.
    button.onClick = [this] {
        if (onClose)
            onClose();
    };
}

std::unique_ptr<DefaultPopupWindow> PopupWindow::LaunchOptions::create()
{
    // The window takes the options' content over in its constructor.
    return std::make_unique<DefaultPopupWindow>(*this);
}

DefaultPopupWindow* PopupWindow::LaunchOptions::launchAsync()
{
    // Ownership passes to the modal state, which deletes the window when it is dismissed; the
    // caller does not own the returned pointer.
    auto* window = create().release();
    window->enterModalState(true, nullptr, true);
    return window;
}

}  // namespace ZelvoUI
