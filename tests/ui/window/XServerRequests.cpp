// Xlib's macros (None, Bool, Status) clash with JUCE and GoogleTest, so this
// file includes neither.

#include "XServerRequests.h"

#include <X11/Xlib.h>

namespace quorelle::test
{
namespace
{

Display* connection()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

// The error handler is the process's, shared with JUCE's connection: it is
// swapped only around a request of ours, which then reports its error instead
// of ending the process (a window can close while a test asks about it).
int requestError = 0;

int recordError (Display*, XErrorEvent* event)
{
    requestError = event->error_code;
    return 0;
}

class ErrorTrap
{
public:
    ErrorTrap()
    {
        requestError = 0;
        previous = XSetErrorHandler (recordError);
    }
    ~ErrorTrap() { XSetErrorHandler (previous); }
    // Waits for the server to handle what was sent; true when it all succeeded.
    bool succeeded() const
    {
        XSync (connection(), False);
        return requestError == 0;
    }

private:
    int (*previous) (Display*, XErrorEvent*) = nullptr;
};

bool isAncestorOrSelf (Display* display, Window ancestor, Window window)
{
    while (window != 0)
    {
        if (window == ancestor)
            return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (window == root)
            return false;
        window = parent;
    }
    return false;
}

} // namespace

bool isWindowViewable (std::uint64_t window)
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    const ErrorTrap trap;
    XWindowAttributes attributes {};
    const auto known = XGetWindowAttributes (display, static_cast<Window> (window), &attributes) != 0;
    return trap.succeeded() && known && attributes.map_state == IsViewable;
}

bool hasKeyboardFocus (std::uint64_t window)
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    const ErrorTrap trap;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (display, &focused, &revert);
    const auto inside =
        focused != PointerRoot && focused != 0 && isAncestorOrSelf (display, static_cast<Window> (window), focused);
    return trap.succeeded() && inside;
}

bool giveKeyboardFocus (std::uint64_t window)
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    const ErrorTrap trap;
    XSetInputFocus (display, static_cast<Window> (window), RevertToParent, CurrentTime);
    return trap.succeeded() && hasKeyboardFocus (window);
}

bool sendExpose (std::uint64_t window, int width, int height)
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    const ErrorTrap trap;
    XEvent event {};
    event.xexpose.type = Expose;
    event.xexpose.display = display;
    event.xexpose.window = static_cast<Window> (window);
    event.xexpose.width = width;
    event.xexpose.height = height;
    XSendEvent (display, static_cast<Window> (window), False, ExposureMask, &event);
    return trap.succeeded();
}

} // namespace quorelle::test
