/*
 * Reads the analysis at a tick. The onset and percussive lookups share one template that picks the
 * bar's grid, or the whole-set profile when there are no bars. Harmony is read per bar, a tick can
 * be snapped to a bar's grid, and the phrase around a tick is found from sorted boundaries.
 */
#include "engine/analysis/GridLookup.h"

#include "engine/analysis/BarGrid.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>

namespace quorelle
{
namespace
{
// `grid` picks which of the bar's 96-cell arrays to read, so both value lookups share the same bar
// search and the same fallback to gridCellOf (tick) on the profile.
template <typename GridOf>
float gridValueAt (const TrackDna& analysis, std::int64_t tick, const std::array<float, 96>& profile, GridOf grid)
{
    if (analysis.bars.empty())
        return profile[static_cast<std::size_t> (gridCellOf (tick))];
    const auto& bar = analysis.bars[barIndexAt (analysis.bars, tick)];
    return grid (bar)[static_cast<std::size_t> (cellInBar (bar, tick))];
}
} // namespace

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
    // The bar index can run past the end of the harmony list, and min clamps it to the last entry:
    // 8 bars with 6 harmony entries give entry 5 for bars 5, 6 and 7.
    return &analysis.harmony[std::min (barIndexAt (analysis.bars, tick), analysis.harmony.size() - 1)];
}

std::int64_t snapToGrid (std::int64_t tick, const Bar& bar, std::int64_t gridTicks, int extraSteps)
{
    // Adding half a grid step before dividing rounds to the nearest point, halves up: with
    // gridTicks 120, a tick 60 after the bar start gives step 1 (tick 120), and 59 after gives
    // step 0.
    const auto steps = (gridTicks / 2 + tick - bar.start) / gridTicks + extraSteps;
    if (steps < 0)
        return bar.start;
    // The cap is the last grid point before bar.end: a 480-tick bar with gridTicks 120 allows
    // steps 0..3, so snapping never reaches the next bar.
    return bar.start + gridTicks * std::min (steps, (bar.end - 1 - bar.start) / gridTicks);
}

PhraseSpan phraseAround (const std::vector<std::int64_t>& boundaries, std::int64_t tick, std::int64_t regionTicks)
{
    // upper_bound makes a tick that lies exactly on a boundary start the new phrase; the
    // boundaries must be ascending.
    const auto next = std::upper_bound (boundaries.begin(), boundaries.end(), tick);
    PhraseSpan span;
    span.end = next == boundaries.end() ? regionTicks : *next;
    span.start = next == boundaries.begin() ? 0 : *(next - 1);
    return span;
}

} // namespace quorelle
