/*
 * Paints one role's lane and starts a drag of that role out of the editor. When the lane is
 * inactive or has nothing to show, paint writes a hint. Otherwise it draws the bar grid without
 * numbers, three horizontal guides, the notes scaled to this lane's own pitch range, and the
 * playhead. mouseDown re-arms the drag, and mouseDrag runs onDragStart once per press after
 * dragThreshold units of movement.
 */
#include "ui/lanes/MidiLane.h"

#include "ui/lanes/BarGrid.h"
#include "ui/lanes/NoteBlocks.h"
#include "ui/lanes/TickScale.h"
#include "ui/theme/PanelFrame.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include <algorithm>
#include <memory>

namespace quorelle::ui
{

namespace
{

const juce::Colour laneFace { 0xff08090c };
constexpr int minPitchRows = 12;

} // namespace

MidiLane::~MidiLane() = default;

void MidiLane::mouseDown (const juce::MouseEvent&)
{
    // Re-arms the drag for this press; without it only the first press could ever start one.
    dragStarted = false;
}

void MidiLane::mouseDrag (const juce::MouseEvent& event)
{
    // An inactive lane never drags, and dragStarted keeps later drag events of the same press from
    // calling onDragStart again.
    if (! active || dragStarted || event.getDistanceFromDragStart() < dragThreshold)
        return;
    dragStarted = true;
    if (onDragStart)
        onDragStart();
}

void MidiLane::paint (juce::Graphics& g)
{
    using namespace palette;
    const auto frame = panelFrame (getWidth(), getHeight());
    const auto width = frame.getWidth(), height = frame.getHeight();
    const auto hovered = isMouseOver();
    const auto colour = roleColour (roleIndex);

    g.setColour (laneFace);
    g.fillRoundedRectangle (frame, 5.0f);
    // The outline is dim when inactive, in the role colour on hover, and plain otherwise.
    g.setColour (! active ? outline.withAlpha (0.4f) : hovered ? colour.withAlpha (0.85f) : outline.brighter (0.05f));
    g.drawRoundedRectangle (frame, 5.0f, 1.0f);

    g.setFont (uiFont (11.0f, juce::Font::plain));
    if (! active)
    {
        g.setColour (textDim.withAlpha (0.35f));
        g.drawText ("Select " + juce::String (roleIndex + 1) + " outputs to compose this role", getLocalBounds(),
                    juce::Justification::centred, true);
        return;
    }
    if (notes.empty() || lengthTicks <= 0)
    {
        g.setColour (textDim.withAlpha (0.45f));
        g.drawText ("Click GENERATE to compose", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // notes is known to be non-empty here, so both iterators point at real notes.
    const auto [lowest, highest] = std::minmax_element (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
                                                        { return a.pitch < b.pitch; });
    const auto lo = lowest->pitch;
    // The range plus 2 rows, at least 12: a lane holding one repeated pitch uses 12 rows rather
    // than stretching that pitch over the lane.
    const auto span = static_cast<float> (std::max (highest->pitch - lo + 2, minPitchRows));
    const juce::Rectangle<float> area (frame.getX() + 3.0f, frame.getY() + 2.0f, std::max (width - 6.0f, 0.0f),
                                       std::max (height - 4.0f, 0.0f));
    drawBarGrid (g, area, lengthTicks, bars, gridTicks, false);

    g.setColour (outline.withAlpha (0.42f));
    // Three guides at a quarter, a half and three quarters of the height.
    for (int k = 1; k <= 3; ++k)
        g.drawHorizontalLine (juce::roundToInt (0.5f + static_cast<float> (k) * height / 4.0f), 2.5f, width - 1.5f);

    const auto alphaBoost = hovered ? 0.15f : 0.0f;
    const auto visible = g.getClipBounds().toFloat();
    auto blocks = std::make_unique<NoteBlocks>();
    for (const auto& note : notes)
    {
        const auto extent = noteExtent (area, note.start, note.end, lengthTicks, 2.5f);
        if (extent.getLength() <= 0.0f || extent.getStart() > visible.getRight() || extent.getEnd() < visible.getX())
            continue;
        // A real division: whole-number rows would stack most notes on a few lines.
        const auto row = static_cast<float> (note.pitch - lo + 1) / span;
        // Row 0 sits at height - 5.5, and the rows spread over height - 10. For example, height 60
        // and row 0.5 give 54.5 - 25 = 29.5.
        const auto y = (height + 0.5f - 6.0f) - row * (height - 10.0f);
        // Alpha runs from 0.55 at velocity 0 to 1.0 at 127; hovering adds 0.15, and the total is
        // capped at 1.
        const auto alpha = std::min (0.55f + 0.45f * static_cast<float> (note.velocity) / 127.0f + alphaBoost, 1.0f);
        blocks->add ({ extent.getStart(), y, extent.getLength(), 4.0f }, 1.5f, alpha);
    }
    // All of the lane's blocks go out in one NoteBlocks fill, in the role colour.
    blocks->fill (g, colour);

    if (playPosition >= 0.0f && playPosition <= 1.0f)
    {
        g.setColour (text.withAlpha (0.85f));
        g.drawVerticalLine (juce::roundToInt (area.getX() + area.getWidth() * playPosition), 1.5f, height - 0.5f);
    }
}

} // namespace quorelle::ui
