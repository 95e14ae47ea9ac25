#pragma once
// The frame of every secondary window: a borderless, semi-transparent desktop window that draws
// a rounded panel with a soft shadow, an optional centred title and close cross, moves when its
// background is dragged and may be resized from its edges. Content goes into the content holder.
// Message thread only; construction allocates the native window.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "ui/look/theme.h"

namespace ZelvoUI {

class DefaultPopupWindow;

// Which parts of its frame a popup window shows.
struct PopupFrameOptions {
    bool showTitle = true;
    bool showCloseButton = true;
};

class PopupWindow : public juce::TopLevelWindow {
public:
    // The close cross in the panel's top-right corner.
    class CloseButton : public juce::Button {
    public:
        CloseButton();
        void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    // Parent of the window's content; tells the window when the content changes size.
    class ContentComponent : public juce::Component {
    public:
        void childBoundsChanged(juce::Component* child) override;
    };

    // What a DefaultPopupWindow shows and how.
    struct LaunchOptions : PopupFrameOptions {
        juce::String title;
        // Deleted with the window when owned; a content that is not owned is left to its owner.
        juce::OptionalScopedPointer<juce::Component> content;
        juce::Component* componentToCentreAround = nullptr;
        bool resizable = true;

        // A new window built from these options (their content moves into it), not yet modal.
        std::unique_ptr<DefaultPopupWindow> create();
        // The same window, made modal with keyboard focus; it deletes itself when dismissed.
        DefaultPopupWindow* launchAsync();
    };

    PopupWindow(const juce::String& title, std::function<void()> onClose, PopupFrameOptions frame = {});
    ~PopupWindow() override;

    void setResizable(bool shouldBeResizable);
    bool isResizable() const noexcept { return resizable; }

    // Sets the size limits and fits the window's panel (its bounds less the margin) within them.
    void setResizeLimits(int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight);

    // Sizes the window around a content area of the given size.
    void setContentSize(int width, int height);
    void addContent(juce::Component& component, int zOrder = -1);
    int getContentWidth() const noexcept { return contentHolder.getWidth(); }
    juce::Rectangle<int> getContentLocalBounds() const noexcept { return contentHolder.getLocalBounds(); }

    std::function<void()> onClose;

    float getDesktopScaleFactor() const override;

protected:
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;

    // Makes the button the window's keyboard default: first in the focus order, pressed by the
    // key with this code without a click taking the focus, and closing the window through onClose.
    void setUpDefaultButton(juce::Button& button, int keyCode);

    std::unique_ptr<juce::ResizableBorderComponent> resizeBorder;
    juce::ComponentBoundsConstrainer constrainer;
    ContentComponent contentHolder;
    int titleHeight = 24;
    int cornerSize = 8;
    int borderThickness = 6;
    int shadowRadius = 8;
    int margin = 10;
    int shadowOffset = 2;

private:
    juce::Label titleLabel;
    CloseButton closeButton;
    juce::ComponentDragger dragger;
    // A tooltip window serves only the native window it lies in: each popup window needs its own.
    juce::TooltipWindow tooltipWindow {this, Theme::get().tooltipDelayMs};
    bool resizable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupWindow)
};

}  // namespace ZelvoUI
