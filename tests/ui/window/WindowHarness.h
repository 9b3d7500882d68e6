#pragma once

// An editor in a real window on the X display, and the means to act on it as a
// user would: xdotool keys and mouse moves, with JUCE's message loop run while
// waiting for their effect. Every wait ends on a condition (a window mapped or
// focused, an event handled, a box closed); the time limit only turns an
// effect that never comes into a failure with a message.

#include "ui/editor/QuorelleEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quorelle::test
{

// How long a wait may last before it fails: far beyond what any step takes on
// a machine with every core busy, short enough to fail instead of hanging.
constexpr int waitLimitMilliseconds = 30000;

// Runs the message loop until `done` answers true or `timeoutMs` passes;
// answers whether `done` came true.
bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs = waitLimitMilliseconds);

// Runs the message loop until every message posted so far has been handled:
// a closed box's answer, an asynchronous update, a call posted with callAsync.
bool handlePostedMessages();

// One xdotool call with its arguments (no shell), for example
// { "key", "Return" } or { "mousemove", "100", "200" }; the message loop runs
// while it works. Keys, typing and clicks first go to the window the user
// works in (as a window manager would give it the keyboard), and the call
// returns once JUCE has handled every X event they caused. Answers whether all
// of that happened, with a failure naming what did not.
bool xdotool (const juce::StringArray& arguments);

// Waits until a box, menu or dialog is open and its window mapped; the open
// component, or null after a failure.
juce::Component* waitForModal();

// Presses `key` on the open box, menu or dialog and waits until it has closed
// and its answer has been handled; false after a failure.
bool answerModal (const char* key);

class MarkerWindow;

// The editor of a fresh processor on the desktop at the screen's top left, in
// front and holding the keyboard focus.
struct ShownEditor
{
    explicit ShownEditor (int storedWidth = 1180);
    ~ShownEditor();

    // Gives the editor's window the X keyboard focus (without a window manager
    // nothing else does once a box or menu has closed); answers whether the
    // server moved it there.
    bool focusWindow();

    // Screen position of a point of the editor's design canvas (1180 x 820).
    juce::Point<int> screenPointOf (juce::Point<float> designPoint) const;
    // Moves the mouse to the centre of a laid-out control (a layout name of
    // QuorelleEditor::findControl, such as "generateButton").
    bool moveMouseTo (const juce::String& controlName);

    // A window of one pixel in the screen's far corner whose repaints tell
    // when JUCE has handled the events sent before (see xdotool).
    std::unique_ptr<MarkerWindow> marker;
    QuorelleProcessor processor;
    std::unique_ptr<QuorelleEditor> editor;
};

} // namespace quorelle::test
