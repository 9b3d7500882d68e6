#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace miravolteks::release
{

// Opens a web or "mailto:" link in the user's browser or mail client and later
// tells, on the message thread, whether the system took it.
using LinkLauncher = std::function<void (const juce::String& link, std::function<void (bool opened)> onResult)>;

// Puts text on the system clipboard.
using ClipboardWriter = std::function<void (const juce::String& text)>;

// Runs "xdg-open <link>" as a child process (an argument list, no shell) and
// reports its exit status; a program that cannot start reports failure.
LinkLauncher xdgOpenLauncher();

// juce::SystemClipboard (which needs a display).
ClipboardWriter systemClipboard();

} // namespace miravolteks::release
