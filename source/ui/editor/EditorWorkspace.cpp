// Opening the workspace and keeping it on the newest snapshot.

#include "ui/editor/QuorelleEditor.h"

void QuorelleEditor::showWorkspace (int tab)
{
    // At most one of the two overlays shows at a time.
    if (helpOverlay != nullptr)
        helpOverlay->setVisible (false);

    if (workspace == nullptr)
    {
        workspace = std::make_unique<quorelle::ui::Workspace> (processor, theme);
        workspace->onClose = [this]
        {
            workspace->setVisible (false);
            workspaceButton.grabKeyboardFocus();
        };
        workspace->setVisible (false);
        content.addChildComponent (*workspace);
        // Its sliders built their text boxes before it had a parent; now that it
        // sits under the theme they rebuild them in the theme's colours.
        workspace->sendLookAndFeelChange();
    }

    workspace->setBounds (content.getLocalBounds());
    workspace->update (shown);
    workspace->selectTab (tab);
    workspace->setVisible (true);
    workspace->toFront (true);
    workspace->grabKeyboardFocus();
}

void QuorelleEditor::handSnapshotToWorkspace()
{
    // A hidden workspace stays current too, so it opens on the newest rows.
    if (workspace != nullptr)
        workspace->update (shown);
}
