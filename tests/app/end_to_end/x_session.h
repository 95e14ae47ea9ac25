#pragma once
// A connection to a test X server, acting as the desktop and the person at the screen: finds a
// window by its class name or title, reads its place, clicks and presses keys through the XTest
// extension, photographs a window, and asks it to close as a window manager's close button does.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <juce_graphics/juce_graphics.h>

namespace vantrel::test {

class XSession {
public:
    // Also creates the window-manager atoms a desktop would have. Throws when the display cannot
    // be opened or has no XTest extension.
    explicit XSession(const std::string& displayName);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // A viewable window whose class name, or title, is exactly the one given.
    std::optional<Window> waitForWindow(const std::string& className, std::chrono::milliseconds timeout);
    std::optional<Window> waitForWindowTitled(const std::string& title, std::chrono::milliseconds timeout);

    // Bounds in root coordinates; the top-left corner and the size of the same.
    juce::Rectangle<int> boundsOf(Window window);
    std::pair<int, int> positionOf(Window window);
    std::pair<int, int> sizeOf(Window window);

    // Moves the pointer there (root coordinates), without a click.
    void movePointerTo(juce::Point<int> position);
    // Moves the pointer there and clicks the left button (root coordinates).
    void clickAt(juce::Point<int> position);
    // Presses the left button there, moves the pointer to the end in small steps as a hand
    // would, and releases it (root coordinates).
    void dragFrom(juce::Point<int> start, juce::Point<int> end);
    // Presses and releases the key with this X key symbol.
    void pressKey(unsigned long keySymbol);
    // What the window shows, over a grey desktop where the window is transparent or off the screen.
    juce::Image photograph(Window window);
    // Sends WM_DELETE_WINDOW through WM_PROTOCOLS.
    void requestClose(Window window);

private:
    // The part of the window that lies on the screen, in the window's own coordinates.
    juce::Rectangle<int> visiblePartOf(Window window);
    using WindowTest = std::function<bool(Window)>;
    std::optional<Window> waitForViewable(const WindowTest& matches, std::chrono::milliseconds timeout);
    std::optional<Window> findViewable(Window parent, const WindowTest& matches);
    bool isViewable(Window window);

    Display* display = nullptr;
};

}  // namespace vantrel::test
