#pragma once

#include "engine/support/Checks.h"
#include "engine/compose/CompositionRequest.h"
#include "engine/records/SessionState.h"

#include <cstdint>
#include <vector>

namespace quorelle
{

// What one attempt of the search shares between all the roles it writes: its
// index, the rhythmic grid, the three 16-step Euclidean patterns and the mood
// blend.
struct AttemptGrid
{
    int attempt = 0;
    std::int64_t gridTicks = 240;
    std::vector<bool> patternA; // the anchor's pulses
    std::vector<bool> patternB; // the support's pulses
    std::vector<bool> patternC; // the accent's sparse pulses
    double moodBlend = 0.0;
};

inline constexpr int euclideanSteps = 16;

AttemptGrid attemptGrid (const CompositionRequest& request, const Intent& intent, int attempt);

// Everything a role of one attempt is written or varied from; the candidate
// itself is passed beside it.
struct AttemptInputs
{
    const SessionState& session;
    const Intent& intent;
    const CompositionRequest& request;
    const AttemptGrid& grid;
    const CancelTest& cancel;
};

// The bar at a tick for the composer's lookups. An analysis without bars has
// a 4/4 bar of full weight around the tick stand in, written to `standIn`.
const Bar& composerBarAt (const TrackDna& analysis, std::int64_t tick, Bar& standIn);

} // namespace quorelle
