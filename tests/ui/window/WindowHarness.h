#pragma once

// An editor in a real window on the X display, and the means to act on it as a
// user would: xdotool keys and mouse moves, with JUCE's message loop run while
// waiting for their effect.

#include "ui/editor/QuorelleEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quorelle::test
{

// Runs the message loop until `done` answers true or `timeoutMs` passes;
// answers whether `done` came true.
bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the message loop for a while (lets asynchronous boxes and menus open).
void runMessagesFor (int milliseconds);

// One xdotool call with its arguments (no shell), for example
// { "key", "Return" } or { "mousemove", "100", "200" }; the message loop runs
// while it works. Answers whether xdotool exited with 0.
bool xdotool (const juce::StringArray& arguments);

// The editor of a fresh processor on the desktop at the screen's top left, in
// front and holding the keyboard focus.
struct ShownEditor
{
    explicit ShownEditor (int storedWidth = 1180);
    ~ShownEditor();

    // Gives the editor's window the X keyboard focus (without a window manager
    // nothing else does once a box or menu has closed) and waits until JUCE
    // sees it; answers whether it does.
    bool focusWindow();

    // Screen position of a point of the editor's design canvas (1180 x 820).
    juce::Point<int> screenPointOf (juce::Point<float> designPoint) const;
    // Moves the mouse to the centre of a laid-out control (a layout name of
    // QuorelleEditor::findControl, such as "generateButton").
    bool moveMouseTo (const juce::String& controlName);

    QuorelleProcessor processor;
    std::unique_ptr<QuorelleEditor> editor;
};

} // namespace quorelle::test
