#pragma once
// A connection to a test X server: finds the program's top-level window by its class name,
// reads its position, and asks it to close the way a window manager's close button does.
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace vantrel::test {

class XSession {
public:
    // Also creates the window-manager atoms a desktop would have.
    explicit XSession(const std::string& displayName);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    std::optional<Window> waitForWindow(const std::string& className, std::chrono::milliseconds timeout);
    // Top-left corner in root coordinates.
    std::pair<int, int> positionOf(Window window);
    // Width and height.
    std::pair<int, int> sizeOf(Window window);
    // Sends WM_DELETE_WINDOW through WM_PROTOCOLS.
    void requestClose(Window window);

private:
    std::optional<Window> find(Window parent, const std::string& className);

    Display* display = nullptr;
};

}  // namespace vantrel::test
