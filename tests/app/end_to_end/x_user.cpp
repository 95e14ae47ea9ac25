/*
 * Drives a test X server over its own Xlib connection as a person would, finding windows only by
 * their exact title. A depth-first walk from the root tests each child's WM_NAME and then its
 * viewability, and the wait repeats that walk every 50 ms until a deadline. Clicks and key presses
 * are XTest fake events, each followed by XSync and short sleeps, and a photograph reads the whole
 * window and lays it over grey. The helper functions sit in an anonymous namespace, so they do not
 * clash with those of the same names in x_session.cpp.
 */
#include "x_user.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Windows come and go while the tree is walked; a vanished one only fails its own query.
int ignoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

// Shift that brings a channel mask's lowest bit to bit 0.
int shiftOf(unsigned long mask)
{
    // For a red mask of 0xff0000 the shift is 16; for a blue mask of 0xff the loop never runs and
    // it is 0.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

XUser::XUser(const std::string& displayName)
    : display(XOpenDisplay(displayName.c_str()))
{
    if (display == nullptr)
        throw std::runtime_error("cannot open display " + displayName);
    // Xlib keeps one error handler per process, so this replaces any handler set before, including
    // one installed for another connection.
    XSetErrorHandler(ignoreVanishedWindows);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Clicking and key presses depend on XTest, so a server without it is refused here.
    if (! XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("the X server has no XTest extension");
}

XUser::~XUser()
{
    XCloseDisplay(display);
}

std::optional<Window> XUser::findTitled(Window parent, const std::string& title)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A parent that vanished between being listed and being walked ends this branch with no match.
    if (! XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return std::nullopt;

    std::optional<Window> found;
    for (unsigned int i = 0; i < count && ! found; ++i) {
        // The title is UTF-8 text; the titles looked for are plain ASCII, so the bytes compare directly.
        XTextProperty name{};
        XWindowAttributes attributes{};
        // A child with no title is not tested itself, but its subtree still is.
        if (XGetWMName(display, children[i], &name) && name.value != nullptr) {
            const std::string windowTitle(reinterpret_cast<const char*>(name.value), name.nitems);
            // Viewability is queried only once the title matches, saving a round trip for every
            // other window; a failed attributes query counts as not viewable.
            if (windowTitle == title && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable)
                found = children[i];
            // The property value is freed whether or not it matched.
            XFree(name.value);
        }
        // A matching child's own children are not searched; otherwise the search goes down into
        // this child before its later siblings.
        if (! found)
            found = findTitled(children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

std::optional<Window> XUser::waitForWindowTitled(const std::string& title, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline is tested before the first walk, so a zero timeout returns no window without
    // searching.
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto window = findTitled(DefaultRootWindow(display), title))
            return window;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

juce::Rectangle<int> XUser::boundsOf(Window window)
{
    XWindowAttributes attributes{};
    // A failed query leaves the zero-initialised attributes, giving an empty rectangle; width and
    // height exclude the border.
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's own origin to the root gives its position through every parent in
    // between.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

void XUser::clickAt(juce::Point<int> position)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(display, -1, position.x, position.y, CurrentTime);
    XSync(display, False);
    // A person's click takes a moment; the program sees the pointer arrive before the press.
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XUser::pressKey(unsigned long keySymbol)
{
    // The key code comes from the server's current keymap.
    const auto keyCode = XKeysymToKeycode(display, keySymbol);
    XTestFakeKeyEvent(display, keyCode, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeKeyEvent(display, keyCode, False, CurrentTime);
    XSync(display, False);
}

juce::Image XUser::photograph(Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    // Reads the whole window from its own origin; a failed read, as of a window that vanished,
    // gives an empty image.
    XImage* shot = XGetImage(display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                             AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};

    // A window with an alpha channel holds premultiplied pixels; lay them over a plain desktop.
    const bool hasAlpha = attributes.depth == 32;
    const juce::Colour desktop(0xff808080);
    const int redShift = shiftOf(shot->red_mask), greenShift = shiftOf(shot->green_mask),
              blueShift = shiftOf(shot->blue_mask);
    juce::Image image(juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // Depth-32 windows keep alpha in the top byte; other depths count as opaque.
            const int alpha = hasAlpha ? (int) ((pixel >> 24) & 0xff) : 255;
            const auto over = [&](int premultiplied, juce::uint8 background) {
                // Premultiplied colour over grey: a pixel with green 64 and alpha 128 gives 64 +
                // 127 × 128 / 255 = 127; min caps the sum at 255.
                return (juce::uint8) std::min(255, premultiplied + (255 - alpha) * background / 255);
            };
            // Every pixel of the window-sized image is written here, so it needs no clearing
            // first.
            image.setPixelAt(x, y,
                             juce::Colour(over((int) ((pixel & shot->red_mask) >> redShift), desktop.getRed()),
                                          over((int) ((pixel & shot->green_mask) >> greenShift), desktop.getGreen()),
                                          over((int) ((pixel & shot->blue_mask) >> blueShift), desktop.getBlue())));
        }
    }
    // The XImage belongs to this method and is destroyed once copied.
    XDestroyImage(shot);
    return image;
}

}  // namespace vantrel::test
