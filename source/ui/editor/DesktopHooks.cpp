/*
 * The real desktop actions behind the editor's hooks, each a thin call into JUCE: an asynchronous
 * native file chooser, a two-button question box, and an external drag of files.
 */
#include "ui/editor/DesktopHooks.h"

namespace quorelle::ui
{

void openSystemFileDialog (std::unique_ptr<juce::FileChooser>& holder, const FileDialogRequest& request,
                           FileDialogAnswer answer)
{
    // The chooser must stay alive until launchAsync answers, so it lives in holder, and this
    // assignment destroys any earlier chooser.
    holder = std::make_unique<juce::FileChooser> (request.title, request.start, request.filter, true, false, nullptr);
    holder->launchAsync (request.flags, [answer = std::move (answer)] (const juce::FileChooser& chooser)
                         { answer (chooser.getResults()); });
}

void askWithMessageBox (const QuestionRequest& question, QuestionAnswer answer)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (question.title)
                                      .withMessage (question.message)
                                      .withButton (question.confirmButton)
                                      .withButton (question.cancelButton),
                                  std::move (answer));
}

bool dragFilesToHost (const juce::StringArray& files, juce::Component& source)
{
    // Passing false asks the host to copy the files rather than move them, and no callback is
    // wanted when the drag ends.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, &source, nullptr);
}

} // namespace quorelle::ui
