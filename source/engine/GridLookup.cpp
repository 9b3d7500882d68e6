/*
 * Maps a tick to the analysed bar that holds it and to a cell of that bar's grid, and uses this to
 * read onset and percussive strength, the bar's harmony, grid snapping and the phrase around a
 * tick. Each lookup expects analysis.bars sorted by start; with no bars the grid readers fall back
 * to the whole-track profiles.
 */
#include "engine/GridLookup.h"

#include "engine/Timebase.h"

#include <algorithm>

namespace quorelle
{
namespace
{
template <typename GridOf>
float gridValueAt (const TrackDna& analysis, std::int64_t tick, const std::array<float, 96>& profile, GridOf grid)
{
    // Without bars the track-wide profile is read through gridCellOf, and no bar is touched.
    if (analysis.bars.empty())
        return profile[static_cast<std::size_t> (gridCellOf (tick))];
    const auto& bar = analysis.bars[barIndexAt (analysis, tick)];
    return grid (bar)[static_cast<std::size_t> (cellInBar (bar, tick))];
}
} // namespace

std::size_t barIndexAt (const TrackDna& analysis, std::int64_t tick)
{
    const auto& bars = analysis.bars;
    const auto after = std::upper_bound (bars.begin(), bars.end(), tick,
                                         [] (std::int64_t t, const Bar& bar) { return t < bar.start; });
    // A tick before the first bar maps to bar 0, and so does an empty list, so callers must check
    // for empty before indexing, as gridValueAt does. Example: bars starting at 0, 1920 and 3840
    // put tick 2000 in bar 1.
    return after == bars.begin() ? 0 : static_cast<std::size_t> (after - bars.begin() - 1);
}

int cellInBar (const Bar& bar, std::int64_t tick) noexcept
{
    // A bar of zero length cannot come out of the analysis; dividing by at
    // least one keeps a hand-made one harmless.
    const auto barLength = std::max<std::int64_t> (1, bar.beats * bar.ticksPerBeat);
    // Ticks before the bar clamp to cell 0 and ticks at or past its end clamp to the last cell.
    const auto cell = (tick - bar.start) * gridCellsPerBar / barLength;
    return static_cast<int> (std::clamp<std::int64_t> (cell, 0, gridCellsPerBar - 1));
}

float onsetStrengthAt (const TrackDna& analysis, std::int64_t tick)
{
    return gridValueAt (analysis, tick, analysis.onsetProfile,
                        [] (const Bar& bar) -> const std::array<float, 96>& { return bar.onsetGrid; });
}

float percussiveWeightAt (const TrackDna& analysis, std::int64_t tick)
{
    return gridValueAt (analysis, tick, analysis.percussiveProfile,
                        [] (const Bar& bar) -> const std::array<float, 96>& { return bar.percussiveGrid; });
}

const BarHarmony* harmonyAt (const TrackDna& analysis, std::int64_t tick)
{
    if (analysis.harmony.empty())
        return nullptr;
    // The harmony list may be shorter than the bars; later bars reuse its last entry.
    return &analysis.harmony[std::min (barIndexAt (analysis, tick), analysis.harmony.size() - 1)];
}

std::int64_t snapToGrid (std::int64_t tick, const Bar& bar, std::int64_t gridTicks, int extraSteps)
{
    // Rounds to the nearest step, with halves rounding up, then adds extraSteps. Example: a step
    // of 120 from bar start 0 sends tick 170 to 120 and tick 180 to 240; the result never passes
    // the last step before bar.end. gridTicks must be positive.
    const auto steps = (gridTicks / 2 + tick - bar.start) / gridTicks + extraSteps;
    if (steps < 0)
        return bar.start;
    return bar.start + gridTicks * std::min (steps, (bar.end - 1 - bar.start) / gridTicks);
}

// The boundaries must be sorted. Example: with boundaries {960, 1920}, tick 1000 gives [960,
// 1920), and tick 1920 gives [1920, regionTicks).
PhraseSpan phraseAround (const std::vector<std::int64_t>& boundaries, std::int64_t tick, std::int64_t regionTicks)
{
    const auto next = std::upper_bound (boundaries.begin(), boundaries.end(), tick);
    PhraseSpan span;
    span.end = next == boundaries.end() ? regionTicks : *next;
    span.start = next == boundaries.begin() ? 0 : *(next - 1);
    return span;
}

} // namespace quorelle
