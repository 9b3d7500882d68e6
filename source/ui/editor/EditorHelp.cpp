// Opening the help overlay.

#include "ui/editor/QuorelleEditor.h"

void QuorelleEditor::showHelp() {}
