/*
 * Opens one Xlib connection and uses it both to watch the program's windows and to act as the
 * person at the screen. Searches walk the window tree depth first from the root, testing each
 * child with a caller's predicate and requiring it to be viewable, and the waiting forms repeat
 * that walk until a deadline. Geometry comes from window attributes translated into root
 * coordinates, and the photograph reads only the on-screen part found that way. Input goes out as
 * XTest fake events, each followed by XSync so the server has it before the next sleep or event.
 */
#include "x_session.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// The program creates and destroys windows while the tree is walked; a window that vanished
// makes the query fail, which the callers handle, instead of ending the test process.
int ignoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

// Shift that brings a channel mask's lowest bit to bit 0.
int shiftOf(unsigned long mask)
{
    // For a mask of 0x00ff00 the loop shifts eight times and gives 8; a zero mask stops at once
    // and gives 0 instead of looping forever.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

XSession::XSession(const std::string& displayName)
    : display(XOpenDisplay(displayName.c_str()))
{
    // Nothing has been opened yet when this throws, so there is nothing to close.
    if (display == nullptr)
        throw std::runtime_error("cannot open display " + displayName);
    // Xlib keeps one error handler per process, so this also covers any other connection opened in
    // the test process from now on.
    XSetErrorHandler(ignoreVanishedWindows);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Every input method depends on XTest; checking here makes a missing extension fail at
    // construction instead of at the first click.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        // The constructor is about to throw, so the destructor will not run; the connection is
        // closed here instead.
        XCloseDisplay(display);
        throw std::runtime_error("the X server has no XTest extension");
    }

    // A window manager creates these atoms on any real desktop; programs only look them up,
    // so on a bare X server they must exist before the program starts.
    for (const char* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
        XInternAtom(display, atom, False);
    // Waits until the server has handled everything sent so far before the constructor returns and
    // the program is started.
    XSync(display, False);
}

XSession::~XSession()
{
    XCloseDisplay(display);
}

bool XSession::isViewable(Window window)
{
    // A failed query, as on a window that vanished, returns zero and the window counts as not
    // viewable; IsViewable also needs every ancestor to be mapped.
    XWindowAttributes attributes {};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::optional<Window> XSession::findViewable(Window parent, const WindowTest& matches)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A parent that vanished between being listed and being walked ends this branch with no match
    // instead of failing the whole search.
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return std::nullopt;

    std::optional<Window> found;
    // XQueryTree lists children bottom-most first, so among several matches the lowest in the
    // stacking order is the one returned.
    for (unsigned int i = 0; i < count && !found; ++i) {
        // A child that matches but is not viewable is not taken; its subtree is still searched. A
        // matching, viewable child's own children are not searched.
        if (matches(children[i]) && isViewable(children[i]))
            found = children[i];
        else
            found = findViewable(children[i], matches);
    }
    // XQueryTree can leave the list null when there are no children, so only a list it returned is
    // freed.
    if (children != nullptr)
        XFree(children);
    return found;
}

std::optional<Window> XSession::waitForViewable(const WindowTest& matches, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The do-while runs one full search even when the timeout is zero or already past.
    do {
        if (auto window = findViewable(DefaultRootWindow(display), matches))
            return window;
        // Often, so that a window shown only for a moment is seen too.
        std::this_thread::sleep_for(1ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<Window> XSession::waitForWindow(const std::string& className, std::chrono::milliseconds timeout)
{
    // The class hint is plain text and carries the program's name.
    return waitForViewable(
        [&](Window window) {
            XClassHint hint {};
            // Windows with no class hint, or gone since the walk listed them, do not match.
            if (!XGetClassHint(display, window, &hint))
                return false;
            // Only res_name is compared; res_class is fetched with it but not tested.
            const bool matches = hint.res_name != nullptr && className == hint.res_name;
            // XGetClassHint allocates both strings, so both are freed before the result is
            // returned.
            XFree(hint.res_name);
            XFree(hint.res_class);
            return matches;
        },
        timeout);
}

std::optional<Window> XSession::waitForWindowTitled(const std::string& title, std::chrono::milliseconds timeout)
{
    // The title is UTF-8 text; the titles looked for are plain ASCII, so the bytes compare directly.
    return waitForViewable(
        [&](Window window) {
            XTextProperty name {};
            // Windows with no WM_NAME property, or one with no value, never match.
            if (!XGetWMName(display, window, &name) || name.value == nullptr)
                return false;
            // For 8-bit text nitems is the byte count, so the title is built from exactly those
            // bytes; "Settings" has nitems 8 and matches only an 8-byte string.
            const bool matches = std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title;
            XFree(name.value);
            return matches;
        },
        timeout);
}

juce::Rectangle<int> XSession::boundsOf(Window window)
{
    XWindowAttributes attributes {};
    // Width and height exclude the border; a failed query leaves the zero-initialised attributes,
    // giving an empty rectangle.
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's own origin to the root covers every parent in between: a child at
    // 10,20 inside a frame at 100,50 comes out at 110,70.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

juce::Rectangle<int> XSession::visiblePartOf(Window window)
{
    const auto bounds = boundsOf(window);
    const juce::Rectangle<int> screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                                      DisplayHeight(display, DefaultScreen(display)));
    // Example: a 200 × 200 window at 1200,700 on a 1280 × 800 screen intersects as 1200,700 80 ×
    // 100, and subtracting its position gives 0,0 80 × 100; one at -50,0 sized 200 × 100 gives
    // 50,0 150 × 100.
    return bounds.getIntersection(screen) - bounds.getPosition();
}

std::pair<int, int> XSession::positionOf(Window window)
{
    const auto bounds = boundsOf(window);
    return {bounds.getX(), bounds.getY()};
}

std::pair<int, int> XSession::sizeOf(Window window)
{
    const auto bounds = boundsOf(window);
    return {bounds.getWidth(), bounds.getHeight()};
}

void XSession::movePointerTo(juce::Point<int> position)
{
    // Screen -1 means the screen the pointer is on; the coordinates are on that screen's root.
    XTestFakeMotionEvent(display, -1, position.x, position.y, CurrentTime);
    XSync(display, False);
}

void XSession::clickAt(juce::Point<int> position)
{
    movePointerTo(position);
    // A person's click takes a moment; the program sees the pointer arrive before the press.
    std::this_thread::sleep_for(100ms);
    // Button 1 is the left button; True presses it and False releases it.
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XSession::dragFrom(juce::Point<int> start, juce::Point<int> end)
{
    constexpr int steps = 10;
    XTestFakeMotionEvent(display, -1, start.x, start.y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    for (int step = 1; step <= steps; ++step) {
        // Each step moves a tenth of the way in integer arithmetic: from 0,0 to 100,50 the pointer
        // visits 10,5, 20,10 and so on, and the last step lands exactly on the end because step
        // equals steps.
        const auto position = start + (end - start) * step / steps;
        std::this_thread::sleep_for(30ms);
        XTestFakeMotionEvent(display, -1, position.x, position.y, CurrentTime);
        XSync(display, False);
    }
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XSession::pressKey(unsigned long keySymbol)
{
    // The key code comes from the server's current keymap.
    const auto keyCode = XKeysymToKeycode(display, keySymbol);
    XTestFakeKeyEvent(display, keyCode, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeKeyEvent(display, keyCode, False, CurrentTime);
    XSync(display, False);
}

juce::Image XSession::photograph(Window window)
{
    XWindowAttributes attributes {};
    // The attributes give the image size and the depth; the image covers the whole window even
    // when only part of it is read.
    XGetWindowAttributes(display, window, &attributes);
    // Only the part on the screen can be read: the rest stays desktop grey.
    const auto visible = visiblePartOf(window);
    // A window wholly off the screen has nothing to read and gives an empty image.
    if (visible.isEmpty())
        return {};
    // Reads only the visible rectangle, in window coordinates, so the shot's pixel 0,0 is the
    // visible part's top-left corner.
    XImage* shot = XGetImage(display, window, visible.getX(), visible.getY(), (unsigned) visible.getWidth(),
                             (unsigned) visible.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};

    // A window with an alpha channel holds premultiplied pixels; lay them over a plain desktop.
    const bool hasAlpha = attributes.depth == 32;
    const juce::Colour desktop(0xff808080);
    const int redShift = shiftOf(shot->red_mask), greenShift = shiftOf(shot->green_mask),
              blueShift = shiftOf(shot->blue_mask);
    juce::Image image(juce::Image::RGB, attributes.width, attributes.height, false);
    // Cleared to grey first, because only the visible part is written below.
    image.clear(image.getBounds(), desktop);
    for (int y = 0; y < visible.getHeight(); ++y) {
        for (int x = 0; x < visible.getWidth(); ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // Depth-32 windows keep alpha in the top byte of each pixel; other depths count as
            // fully opaque.
            const int alpha = hasAlpha ? (int) ((pixel >> 24) & 0xff) : 255;
            const auto over = [&](int premultiplied, juce::uint8 background) {
                // Premultiplied colour over grey: colour + (255 − alpha) × 128 / 255. A pixel with
                // red 64 and alpha 128 gives 64 + 127 × 128 / 255 = 64 + 63 = 127; min caps the
                // sum at 255.
                return (juce::uint8) std::min(255, premultiplied + (255 - alpha) * background / 255);
            };
            // Adding the visible part's offset puts each pixel back at its place in the window.
            image.setPixelAt(visible.getX() + x, visible.getY() + y,
                             juce::Colour(over((int) ((pixel & shot->red_mask) >> redShift), desktop.getRed()),
                                          over((int) ((pixel & shot->green_mask) >> greenShift), desktop.getGreen()),
                                          over((int) ((pixel & shot->blue_mask) >> blueShift), desktop.getBlue())));
        }
    }
    // The XImage belongs to this method and is destroyed once its pixels are copied.
    XDestroyImage(shot);
    return image;
}

void XSession::requestClose(Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The first datum names the protocol asked for, the second is the timestamp, as a window
    // manager's close button sends them.
    event.xclient.data.l[0] = (long) XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // XFlush only pushes the request out; it does not wait for the program to close the window.
    XFlush(display);
}

}  // namespace vantrel::test
