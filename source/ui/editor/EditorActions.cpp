// What the controls do. The source intake, the commands, the exports, the
// dialogs and the drag-and-drop targets come with their own work; until then
// each control is wired to its handler here and the handler does nothing.

#include "ui/editor/QuorelleEditor.h"

void QuorelleEditor::chooseFiles() {}
void QuorelleEditor::toggleCapture() {}
void QuorelleEditor::showHelp() {}
void QuorelleEditor::settings() {}
void QuorelleEditor::showWorkspace (int) {}
void QuorelleEditor::exportFile (int, bool) {}
void QuorelleEditor::exportParts() {}
void QuorelleEditor::applyCorrections() {}
void QuorelleEditor::toggleSourceAudition() {}
void QuorelleEditor::undo (bool) {}
void QuorelleEditor::generate (quorelle::Operation, int) {}
void QuorelleEditor::cancelCommand() {}
void QuorelleEditor::toggleMute (int, bool) {}
void QuorelleEditor::toggleLock (int) {}
void QuorelleEditor::chooseMode (int) {}
void QuorelleEditor::chooseVoices (int) {}
void QuorelleEditor::chooseLogic (int) {}
void QuorelleEditor::chooseMood (int) {}
void QuorelleEditor::moodBlendChanged() {}
void QuorelleEditor::feelChanged() {}
void QuorelleEditor::scaleChanged() {}
void QuorelleEditor::tensionChanged() {}
void QuorelleEditor::motionChanged() {}
void QuorelleEditor::dimensionToggled (int) {}
void QuorelleEditor::togglePreview (int) {}
void QuorelleEditor::toggleAdvanced (bool) {}

bool QuorelleEditor::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}
void QuorelleEditor::fileDragEnter (const juce::StringArray&, int, int) {}
void QuorelleEditor::fileDragExit (const juce::StringArray&) {}
void QuorelleEditor::filesDropped (const juce::StringArray&, int, int) {}

bool QuorelleEditor::isInterestedInTextDrag (const juce::String&)
{
    return false;
}
void QuorelleEditor::textDragEnter (const juce::String&, int, int) {}
void QuorelleEditor::textDragExit (const juce::String&) {}
void QuorelleEditor::textDropped (const juce::String&, int, int) {}
