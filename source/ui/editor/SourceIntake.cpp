// How source files reach the session from the editor: drops and the file dialog.

#include "ui/editor/QuorelleEditor.h"

void QuorelleEditor::chooseFiles() {}
void QuorelleEditor::acceptFiles (juce::StringArray) {}

juce::StringArray QuorelleEditor::filesFromDroppedText (const juce::String&)
{
    return {};
}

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
