#pragma once

// Requests to the X server on a connection of the tests' own, so that the
// answers are the server's state and not what JUCE has handled so far.

#include <cstdint>

namespace quorelle::test
{

// Whether the window is mapped and all its ancestors are: only then can it
// take the keyboard or be clicked.
bool isWindowViewable (std::uint64_t window);

// Whether the keyboard focus is on the window or one of its children.
bool hasKeyboardFocus (std::uint64_t window);

// Gives the window the keyboard focus, as a window manager would on a click;
// answers whether the server moved it there.
bool giveKeyboardFocus (std::uint64_t window);

// Sends the window a synthetic Expose event for its whole area. The server
// queues it behind every event it has already sent the window's client, so
// once the window has repainted, that client has handled those events too.
bool sendExpose (std::uint64_t window, int width, int height);

} // namespace quorelle::test
