#pragma once

// What the editor's intake and exports ask of the desktop: a file dialog, a
// question box, a drag of files out to the host. Each goes through a hook that
// tests may set to see what would be shown or dragged and to answer it without
// a display; an empty hook means the real thing.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quorelle::ui
{

struct FileDialogRequest
{
    juce::String title;
    juce::File start;    // initial file or folder; empty for the system's default
    juce::String filter; // wildcards separated by ";", empty for none
    int flags = 0;       // juce::FileBrowserComponent flags
};

// The chosen files in order; none when the dialog was cancelled.
using FileDialogAnswer = std::function<void (const juce::Array<juce::File>& chosen)>;

struct QuestionRequest
{
    juce::String title;
    juce::String message;
    juce::String confirmButton; // answered 1, also by Return
    juce::String cancelButton;  // answered 0, also by Escape
};

using QuestionAnswer = std::function<void (int result)>;

struct DesktopHooks
{
    std::function<void (const FileDialogRequest&, FileDialogAnswer)> openFileDialog;
    std::function<void (const QuestionRequest&, QuestionAnswer)> ask;
    // Answers whether the drag started.
    std::function<bool (const juce::StringArray& files, juce::Component& source)> dragFilesOut;
};

// The real ones. The dialog is kept in `holder`, replacing (and so closing) any
// earlier one: only the newest dialog can answer.
void openSystemFileDialog (std::unique_ptr<juce::FileChooser>& holder, const FileDialogRequest& request,
                           FileDialogAnswer answer);
void askWithMessageBox (const QuestionRequest& question, QuestionAnswer answer);
// Works only inside a real mouse drag; answers false otherwise.
bool dragFilesToHost (const juce::StringArray& files, juce::Component& source);

} // namespace quorelle::ui
