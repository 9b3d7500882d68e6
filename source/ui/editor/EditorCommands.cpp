// What the pills, boxes, sliders, preview buttons and command buttons do.

#include "ui/editor/QuorelleEditor.h"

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
void QuorelleEditor::toggleSourceAudition() {}
void QuorelleEditor::undo (bool) {}
void QuorelleEditor::generate (quorelle::Operation, int) {}
void QuorelleEditor::cancelCommand() {}
void QuorelleEditor::toggleMute (int, bool) {}
void QuorelleEditor::toggleLock (int) {}
void QuorelleEditor::updatePreviewButtons() {}
