#pragma once
// Acts on a test X server as a person at the screen would: finds a window by its title, clicks
// and presses keys through the XTest extension, and photographs a window into an image.
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

#include <juce_graphics/juce_graphics.h>

namespace vantrel::test {

class XUser {
public:
    // Throws when the display cannot be opened or has no XTest extension.
    explicit XUser(const std::string& displayName);
    ~XUser();
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;

    // A viewable window whose title is exactly `title`.
    std::optional<Window> waitForWindowTitled(const std::string& title, std::chrono::milliseconds timeout);
    // Bounds in root coordinates.
    juce::Rectangle<int> boundsOf(Window window);
    // Moves the pointer there and clicks the left button (root coordinates).
    void clickAt(juce::Point<int> position);
    // Presses and releases the key with this X key symbol.
    void pressKey(unsigned long keySymbol);
    // What the window shows, over a grey desktop where the window is transparent.
    juce::Image photograph(Window window);

private:
    std::optional<Window> findTitled(Window parent, const std::string& title);

    Display* display = nullptr;
};

}  // namespace vantrel::test
