// The settings menu, the corrections of the advanced drawer and the capture button.

#include "ui/editor/QuorelleEditor.h"

void QuorelleEditor::settings() {}
void QuorelleEditor::applyCorrections() {}
void QuorelleEditor::toggleCapture() {}
