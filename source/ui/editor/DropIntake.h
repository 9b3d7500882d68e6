#pragma once

// Which dropped files and texts the editor takes as new sources. Pure rules,
// so they can be checked without a window; the editor feeds them its state.

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorelle::ui
{

inline constexpr int maxDroppedFiles = 16;
inline constexpr int maxDroppedTextCharacters = 65536;

// What of the editor decides whether a drop is offered at all.
struct IntakeState
{
    bool busy = false;                            // a command runs or a capture is armed or recording
    bool advancedOpen = false;                    // the corrections drawer is open
    const juce::Component* helpOverlay = nullptr; // null until first opened
    const juce::Component* workspace = nullptr;   // null until first opened
};

// On Linux only a path from the root names a file: relative names, "~" and
// Windows drive or network paths dropped from elsewhere are unusable here. The
// test runs on the text, before a juce::File is built from it.
bool isAbsoluteDropPath (const juce::String& path);

// 1 to 16 absolute paths whose file names each match one of the patterns
// ("*.wav"), ignoring case. Whether the files exist is the import's question.
bool namesAcceptedSources (const juce::StringArray& files, const juce::StringArray& patterns);

// The whole intake test: nothing is offered while the editor is busy or
// covered, then the list itself must pass.
bool acceptsDrop (const IntakeState& state, const juce::StringArray& files, const juce::StringArray& patterns);

// Dropped text to the paths it names: one path or file:/// link per line,
// blank lines skipped, quotes around a line removed. Empty when the text is
// too long, holds more than 16 lines, or any line is not a usable local path
// (a relative path, a web link, a link that did not convert).
juce::StringArray pathsFromDroppedText (const juce::String& text);

} // namespace quorelle::ui
