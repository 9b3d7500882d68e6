// MIDI out of the editor: the save dialogs and the drag onto a host track. The
// files are written by the controller's worker; a drag uses the file the last
// commit left in the drag cache, so it starts at once.

#include "ui/editor/QuorelleEditor.h"

#include "ui/editor/MidiExportFiles.h"
#include "ui/theme/Palette.h"

namespace
{

const char* const dragUnavailableText = "MIDI drag file unavailable. Use Export to save the role.";
const char* const dragFailedText = "Host drag could not start. Use Export MIDI instead.";

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

} // namespace

void QuorelleEditor::exportFile (int role, bool drag)
{
    // A drag writes nothing: it offers the file the last commit cached.
    if (drag)
    {
        const auto cached = quorelle::ui::dragFileFor (shown.dragFiles, role);
        if (cached == juce::File())
            statusLabel.setText (dragUnavailableText, juce::dontSendNotification);
        else
            dragOut (cached);
        return;
    }

    quorelle::ui::FileDialogRequest request;
    request.title = "Export Quorelle MIDI";
    request.start = documentsFolder().getChildFile (quorelle::ui::defaultMidiExportName (role));
    request.filter = "*.mid";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;
    openFileDialog (
        request,
        [safe = juce::Component::SafePointer<QuorelleEditor> (this), role] (const juce::Array<juce::File>& chosen)
        {
            if (safe != nullptr && ! chosen.isEmpty() && chosen.getFirst() != juce::File())
                safe->exportTo (chosen.getFirst(), role);
        });
}

// The dialog warned about the name the user typed; when ".mid" is added or
// replaces another extension, the file written is another one, which may
// exist: that one is asked about before it is overwritten.
void QuorelleEditor::exportTo (const juce::File& chosen, int role)
{
    const auto target = quorelle::ui::midiExportTarget (chosen);
    // The controller reports an export in the status line: nothing is left to
    // do when it ends.
    const auto post = [safe = juce::Component::SafePointer<QuorelleEditor> (this), target, role]
    {
        if (safe != nullptr)
            safe->processor.controller.exportMidi (target, role, {});
    };
    if (! quorelle::ui::needsReplaceQuestion (chosen, target))
    {
        post();
        return;
    }

    quorelle::ui::QuestionRequest question;
    question.title = "Replace the existing MIDI file?";
    question.message = "\"" + target.getFileName() + "\" already exists in \"" +
                       target.getParentDirectory().getFullPathName() + "\". Replacing it overwrites its contents.";
    question.confirmButton = "REPLACE";
    question.cancelButton = "CANCEL";
    ask (question,
         [post] (int result)
         {
             if (result == 1)
                 post();
         });
}

void QuorelleEditor::dragOut (const juce::File& file)
{
    const juce::StringArray files { file.getFullPathName() };
    const bool started = desktopHooks.dragFilesOut ? desktopHooks.dragFilesOut (files, *this)
                                                   : quorelle::ui::dragFilesToHost (files, *this);
    if (started)
        return;
    statusLabel.setText (dragFailedText, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (quorelle::ui::palette::error));
}

void QuorelleEditor::exportParts()
{
    quorelle::ui::FileDialogRequest request;
    request.title = "Export separate Quorelle MIDI roles";
    request.start = documentsFolder();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    openFileDialog (request,
                    [safe = juce::Component::SafePointer<QuorelleEditor> (this)] (const juce::Array<juce::File>& chosen)
                    {
                        if (safe != nullptr && ! chosen.isEmpty() && chosen.getFirst() != juce::File())
                            safe->processor.controller.exportParts (chosen.getFirst());
                    });
}
