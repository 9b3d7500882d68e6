// Xlib's macros (None, Bool, Status) clash with JUCE and GoogleTest, so this
// file includes neither.

#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>
#include <initializer_list>

namespace quorelle::test
{

// A bare Xvfb has no window manager, and the atoms a window manager would have
// created do not exist; JUCE asks for them only if they exist and then passes
// the empty atom to the server, which ends the process with an X error. Creating
// them first gives JUCE the display a desktop has.
bool createWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);
    // The connection stays open for the whole run: an X server forgets its
    // atoms when its last client disconnects.
    return true;
}

} // namespace quorelle::test
