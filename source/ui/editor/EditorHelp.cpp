// Opening the help overlay.

#include "ui/editor/QuorelleEditor.h"

// The overlay is created on first use and reused afterwards. Its bounds are set again each time,
// so it covers content at its current size. Closing hides it and returns keyboard focus to the
// help button.
void QuorelleEditor::showHelp()
{
    // Only one overlay shows at a time.
    if (workspace != nullptr)
        workspace->setVisible (false);

    if (helpOverlay == nullptr)
    {
        helpOverlay = std::make_unique<quorelle::ui::HelpOverlay> (theme);
        helpOverlay->onClose = [this]
        {
            helpOverlay->setVisible (false);
            helpButton.grabKeyboardFocus();
        };
        content.addChildComponent (*helpOverlay);
    }

    helpOverlay->setBounds (content.getLocalBounds());
    helpOverlay->setVisible (true);
    helpOverlay->toFront (true);
    helpOverlay->grabKeyboardFocus();
}
