#pragma once

#include "engine/records/AnalysisRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorelle
{

// Reading the analysis at a tick. Bars are found with barIndexAt and cells
// with cellInBar (engine/analysis/BarGrid.h), so every lookup costs O(log bars).

// Onset strength and percussive weight at a tick: the bar's grid at the tick's
// cell, or the whole-set profile on a 4/4 cell when there are no bars.
float onsetStrengthAt (const TrackDna& analysis, std::int64_t tick);
float percussiveWeightAt (const TrackDna& analysis, std::int64_t tick);

// The harmony of the bar at the tick (the last entry when the list is shorter
// than the bars), or nullptr when the analysis has no harmony.
const BarHarmony* harmonyAt (const TrackDna& analysis, std::int64_t tick);

// The nearest point of the bar's grid (halves up), moved by extra grid steps,
// never before the bar's start nor past its last grid point.
std::int64_t snapToGrid (std::int64_t tick, const Bar& bar, std::int64_t gridTicks, int extraSteps);

// The phrase a tick lies in: `end` is the first boundary strictly after it (the
// region length when there is none), `start` the boundary before that (0 when
// there is none).
struct PhraseSpan
{
    std::int64_t start = 0;
    std::int64_t end = 0;
};

PhraseSpan phraseAround (const std::vector<std::int64_t>& boundaries, std::int64_t tick, std::int64_t regionTicks);

} // namespace quorelle
