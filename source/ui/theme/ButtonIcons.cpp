/*
 * Stores a glyph id as a button's "icon" property and draws glyphs by id into a 14 x 14 box. Play
 * and stop are filled shapes. The other glyphs each build one path, which is stroked once at the
 * end with rounded 1.35-unit lines.
 */
#include "ui/theme/ButtonIcons.h"

namespace quorelle::ui
{

void setIcon (juce::Button& button, int iconId, const juce::String& title)
{
    button.getProperties().set ("icon", iconId);
    button.setTitle (title);
}

void drawButtonGlyph (juce::Graphics& g, int iconId, juce::Point<float> origin, bool on)
{
    // Maps box coordinates (0..14) onto the box at origin.
    const auto at = [origin] (float x, float y) { return origin.translated (x, y); };
    const juce::PathStrokeType stroke (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path path;

    switch (iconId)
    {
    case icon::playStop:
        if (on)
            g.fillRoundedRectangle (origin.x + 2.0f, origin.y + 2.0f, 10.0f, 10.0f, 1.0f);
        else
        {
            path.addTriangle (at (3.0f, 1.0f), at (12.0f, 7.0f), at (3.0f, 13.0f));
            g.fillPath (path);
        }
        // Returns here so the filled shape is not also stroked.
        return;

    case icon::vary:
        // The arc leaves a gap between 5.7 and 0.65 radians. The sub-path that follows adds a
        // corner beside that gap as an arrowhead.
        path.addCentredArc (origin.x + 7.0f, origin.y + 7.0f, 4.5f, 4.5f, 0.0f, 0.65f, 5.7f, true);
        path.startNewSubPath (at (8.0f, 4.0f));
        path.lineTo (at (10.0f, 4.0f));
        path.lineTo (at (10.0f, 1.0f));
        break;

    case icon::lock:
        path.addRoundedRectangle (origin.x + 2.0f, origin.y + 6.0f, 10.0f, 7.0f, 1.2f);
        path.startNewSubPath (at (4.0f, 6.0f));
        path.lineTo (at (4.0f, 4.0f));
        path.cubicTo (at (4.0f, 0.0f), at (10.0f, 0.0f), at (10.0f, 4.0f));
        // Shut, the shackle reaches the body at y 6; open, it stops at 4.5 and leaves a gap.
        path.lineTo (at (10.0f, on ? 6.0f : 4.5f));
        break;

    // A down arrow into an open tray.
    case icon::exportMidi:
        path.startNewSubPath (at (7.0f, 1.0f));
        path.lineTo (at (7.0f, 9.0f));
        path.startNewSubPath (at (4.0f, 6.0f));
        path.lineTo (at (7.0f, 9.0f));
        path.lineTo (at (10.0f, 6.0f));
        path.startNewSubPath (at (2.0f, 9.0f));
        path.lineTo (at (2.0f, 12.0f));
        path.lineTo (at (12.0f, 12.0f));
        path.lineTo (at (12.0f, 9.0f));
        break;

    default:
        // Unknown ids, and none, draw nothing.
        return;
    }
    g.strokePath (path, stroke);
}

} // namespace quorelle::ui
