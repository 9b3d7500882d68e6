// Places the controls: everything sits on the 1180 x 820 canvas, which one
// transform scales to the window's width.

#include "ui/editor/QuorelleEditor.h"

#include "ui/editor/EditorLayout.h"

void QuorelleEditor::resized()
{
    // Only the width sets the scale: a 1475-wide window gives 1475 / 1180 = 1.25.
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (quorelle::ui::designWidth);
    content.setBounds (0, 0, quorelle::ui::designWidth, quorelle::ui::designHeight);
    content.setTransform (juce::AffineTransform::scale (scale));

    // Children keep design-unit bounds, and the transform on content scales them; slots with no
    // registered control are skipped.
    for (const auto& slot : quorelle::ui::editorLayout())
        if (auto* control = findControl (slot.control))
            control->setBounds (slot.bounds);
    drawer.setBounds (content.getLocalBounds());

    // Order matters: the info box ends above the drawer, and a visible overlay, raised next, ends
    // above both.
    drawer.toFront (false);
    infoLabel.toFront (false);

    for (auto* overlay : std::initializer_list<juce::Component*> { workspace.get(), helpOverlay.get() })
    {
        if (overlay == nullptr)
            continue;
        overlay->setBounds (content.getLocalBounds());
        if (overlay->isVisible())
            overlay->toFront (true);
    }
}
