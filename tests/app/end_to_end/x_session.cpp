#include "x_session.h"

#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

namespace vantrel::test {
namespace {

// The program creates and destroys windows while the tree is walked; a window that vanished
// makes the query fail, which the callers handle, instead of ending the test process.
int ignoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

XSession::XSession(const std::string& displayName)
    : display(XOpenDisplay(displayName.c_str()))
{
    if (display == nullptr)
        throw std::runtime_error("cannot open display " + displayName);
    XSetErrorHandler(ignoreVanishedWindows);

    // A window manager creates these atoms on any real desktop; programs only look them up,
    // so on a bare X server they must exist before the program starts.
    for (const char* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
        XInternAtom(display, atom, False);
    XSync(display, False);
}

XSession::~XSession()
{
    XCloseDisplay(display);
}

std::optional<Window> XSession::find(Window parent, const std::string& className)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return std::nullopt;

    std::optional<Window> found;
    for (unsigned int i = 0; i < count && ! found; ++i) {
        // The window title is UTF-8 text; the class hint is plain text and carries the program's name.
        XClassHint hint{};
        XWindowAttributes attributes{};
        if (XGetClassHint(display, children[i], &hint)) {
            if (hint.res_name != nullptr && className == hint.res_name
                && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (! found)
            found = find(children[i], className);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

std::optional<Window> XSession::waitForWindow(const std::string& className, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto window = find(DefaultRootWindow(display), className))
            return window;
        // Often, so that a window shown only for a moment is seen too.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

std::pair<int, int> XSession::positionOf(Window window)
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

std::pair<int, int> XSession::sizeOf(Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
}

void XSession::requestClose(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace vantrel::test
