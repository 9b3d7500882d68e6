// MIDI out of the editor: the save dialogs and the drag onto a host track.

#include "ui/editor/QuorelleEditor.h"

void QuorelleEditor::exportFile (int, bool) {}
void QuorelleEditor::exportParts() {}
