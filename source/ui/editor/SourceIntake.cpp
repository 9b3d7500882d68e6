// How source files reach the session from the editor: drops and the file dialog.
// Every way in ends in acceptFiles, which asks before it replaces loaded sources.

#include "ui/editor/QuorelleEditor.h"

#include "ui/editor/DropIntake.h"

#include "engine/Engine.h"

namespace
{

const char* const chooseTitle = "Choose source audio or MIDI";

const quorelle::ui::QuestionRequest replaceQuestion {
    "Replace the current source?",
    "The new files will be analyzed together. Previous source and MIDI stay available in Undo.",
    "REPLACE",
    "CANCEL",
};

// The source panel paints the highlight; the whole window takes the drop.
void showDropHighlight (quorelle::ui::SourcePanel& panel, bool on)
{
    panel.dragHover = on;
    panel.repaint();
}

} // namespace

void QuorelleEditor::chooseFiles()
{
    quorelle::ui::FileDialogRequest request;
    request.title = chooseTitle;
    request.filter = quorelle::sourceFilePatterns();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::canSelectMultipleItems;

    // The dialog's choice is not put through the drop rules: the import itself
    // refuses what it cannot take, with its own message.
    openFileDialog (request,
                    [safe = juce::Component::SafePointer<QuorelleEditor> (this)] (const juce::Array<juce::File>& chosen)
                    {
                        if (safe == nullptr)
                            return;
                        juce::StringArray files;
                        for (const auto& file : chosen)
                            if (file != juce::File())
                                files.add (file.getFullPathName());
                        if (! files.isEmpty())
                            safe->acceptFiles (files);
                    });
}

void QuorelleEditor::acceptFiles (juce::StringArray files)
{
    if (shown.state->sources.empty())
    {
        importNow (files);
        return;
    }
    ask (replaceQuestion,
         [safe = juce::Component::SafePointer<QuorelleEditor> (this), files] (int result)
         {
             if (result == 1 && safe != nullptr)
                 safe->importNow (files);
         });
}

// The host tempo of this moment: a question may have waited a while for its answer.
void QuorelleEditor::importNow (const juce::StringArray& files)
{
    processor.controller.importFiles (files, processor.hostBpm.load(), false);
}

void QuorelleEditor::openFileDialog (const quorelle::ui::FileDialogRequest& request,
                                     quorelle::ui::FileDialogAnswer answer)
{
    if (desktopHooks.openFileDialog)
        desktopHooks.openFileDialog (request, std::move (answer));
    else
        quorelle::ui::openSystemFileDialog (fileChooser, request, std::move (answer));
}

void QuorelleEditor::ask (const quorelle::ui::QuestionRequest& question, quorelle::ui::QuestionAnswer answer)
{
    if (desktopHooks.ask)
        desktopHooks.ask (question, std::move (answer));
    else
        quorelle::ui::askWithMessageBox (question, std::move (answer));
}

juce::StringArray QuorelleEditor::filesFromDroppedText (const juce::String& text)
{
    return quorelle::ui::pathsFromDroppedText (text);
}

bool QuorelleEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    quorelle::ui::IntakeState state;
    state.busy = sourcePanel.busy;
    state.advancedOpen = advancedOpen;
    state.helpOverlay = helpOverlay.get();
    state.workspace = workspace.get();
    return quorelle::ui::acceptsDrop (state, files, acceptedPatterns);
}

void QuorelleEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    showDropHighlight (sourcePanel, true);
}

void QuorelleEditor::fileDragExit (const juce::StringArray&)
{
    showDropHighlight (sourcePanel, false);
}

// The editor may have changed since the drag entered (a command started, the
// drawer opened): the test runs again on what was dropped.
void QuorelleEditor::filesDropped (const juce::StringArray& files, int, int)
{
    showDropHighlight (sourcePanel, false);
    if (isInterestedInFileDrag (files))
        acceptFiles (files);
}

bool QuorelleEditor::isInterestedInTextDrag (const juce::String& text)
{
    return isInterestedInFileDrag (filesFromDroppedText (text));
}

void QuorelleEditor::textDragEnter (const juce::String&, int, int)
{
    showDropHighlight (sourcePanel, true);
}

void QuorelleEditor::textDragExit (const juce::String&)
{
    showDropHighlight (sourcePanel, false);
}

void QuorelleEditor::textDropped (const juce::String& text, int, int)
{
    const auto files = filesFromDroppedText (text);
    showDropHighlight (sourcePanel, false);
    if (isInterestedInFileDrag (files))
        acceptFiles (files);
}
