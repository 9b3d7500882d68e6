/*
 * Paints every composed role together on one shared pitch scale, so the voices can be read against
 * each other. It draws the frame, then the bar grid with numbers, then phrase lines, then each
 * role's notes, then the playhead. The owner fills roleNotes, voiceCount, bars, the ticks and
 * playPosition before a repaint. Without a length or any voice, the panel shows a hint instead.
 */
#include "ui/lanes/EnsembleOverview.h"

#include "ui/lanes/BarGrid.h"
#include "ui/lanes/NoteBlocks.h"
#include "ui/lanes/TickScale.h"
#include "ui/theme/PanelFrame.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace quorelle::ui
{

namespace
{

const juce::Colour overviewFace { 0xff08090c };
constexpr int minPitchRows = 18;
// The range shown when no role holds a note: around middle C.
constexpr int emptyLowestPitch = 48;
constexpr int emptyHighestPitch = 72;

} // namespace

EnsembleOverview::~EnsembleOverview() = default;

void EnsembleOverview::paint (juce::Graphics& g)
{
    using namespace palette;
    const auto frame = panelFrame (getWidth(), getHeight());
    const auto width = frame.getWidth(), height = frame.getHeight();

    g.setColour (overviewFace);
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (outline.brighter (0.05f));
    g.drawRoundedRectangle (frame, 6.0f, 1.0f);

    // Reads no more roles than roleNotes holds, even when voiceCount is larger.
    const auto voices = std::min (voiceCount, roleCount);
    if (lengthTicks <= 0 || voices <= 0)
    {
        g.setFont (uiFont (11.5f, juce::Font::plain));
        g.setColour (textDim.withAlpha (0.45f));
        g.drawText ("Combined V1 Anchor / V2 Support / V3 Accent interplay appears here after Generate",
                    frame.toNearestInt(), juce::Justification::centred, true);
        return;
    }

    // The 19.5 units above the area hold the bar numbers, which drawBarGrid places 16 units above
    // area.getY().
    const juce::Rectangle<float> area (4.5f, 19.5f, std::max (width - 8.0f, 0.0f),
                                       std::max (std::max (height - 16.0f, 0.0f) - 6.0f, 0.0f));
    drawBarGrid (g, area, lengthTicks, bars, gridTicks, true);

    g.setColour (accent.withAlpha (0.22f));
    // A line at 0 would sit on the first bar line, and one at or past the length would fall off
    // the scale.
    for (const auto start : phraseStarts)
        if (start > 0 && start < lengthTicks)
            g.drawVerticalLine (juce::roundToInt (tickToX (area, start, lengthTicks)), area.getY(), area.getBottom());

    // Starts inverted so the first note sets both bounds; if no role has a note, lo stays above
    // hi.
    auto lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    for (int r = 0; r < voices; ++r)
        for (const auto& note : roleNotes[static_cast<std::size_t> (r)])
        {
            lo = std::min (lo, note.pitch);
            hi = std::max (hi, note.pitch);
        }
    if (lo > hi)
    {
        lo = emptyLowestPitch;
        hi = emptyHighestPitch;
    }
    // Pitches 60 to 64 give 64 - 60 + 4 = 8, which is raised to 18 rows. A narrow range therefore
    // stays compact instead of filling the whole height.
    const auto span = static_cast<float> (std::max (hi - lo + 4, minPitchRows));

    const auto visible = g.getClipBounds().toFloat();
    auto blocks = std::make_unique<NoteBlocks>();
    for (int r = 0; r < voices; ++r)
    {
        for (const auto& note : roleNotes[static_cast<std::size_t> (r)])
        {
            const auto extent = noteExtent (area, note.start, note.end, lengthTicks, 2.5f);
            // Notes of no width, or wholly outside the clip, are skipped, so a partial repaint
            // adds fewer blocks.
            if (extent.getLength() <= 0.0f || extent.getStart() > visible.getRight() || extent.getEnd() < visible.getX())
                continue;
            // The + 2 lifts the lowest pitch two rows off the bottom: lo 60, span 18 and pitch 64
            // give (64 - 60 + 2) / 18 = 0.33.
            const auto row = static_cast<float> (note.pitch - lo + 2) / span;
            const auto y = area.getBottom() - 5.0f - row * (area.getHeight() - 8.0f);
            // Alpha runs from 0.75 at velocity 0 to 1.0 at 127.
            blocks->add ({ extent.getStart(), y, extent.getLength(), 4.5f }, 1.5f,
                         0.75f + 0.25f * static_cast<float> (note.velocity) / 127.0f);
        }
        // Later roles paint over earlier ones.
        blocks->fill (g, roleColour (r));
    }

    // Values outside 0..1, including the negative "none", draw no playhead.
    if (playPosition >= 0.0f && playPosition <= 1.0f)
    {
        const auto x = area.getX() + area.getWidth() * playPosition;
        g.setColour (text.withAlpha (0.92f));
        g.drawLine (x, area.getY(), x, area.getBottom(), 1.5f);
    }
}

} // namespace quorelle::ui
