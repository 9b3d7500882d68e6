// Opening the workspace and keeping it on the newest snapshot.

#include "ui/editor/QuorelleEditor.h"

void QuorelleEditor::showWorkspace (int) {}
void QuorelleEditor::handSnapshotToWorkspace() {}
