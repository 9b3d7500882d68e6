#pragma once

#include "engine/compose/AttemptGrid.h"
#include "engine/compose/AttemptRandom.h"
#include "engine/compose/CollisionScore.h"
#include "engine/records/CompositionRecords.h"
#include "engine/compose/CompositionRequest.h"

#include <cstddef>
#include <cstdint>

namespace quorelle
{

// No candidate may hold more notes than this over all its roles.
inline constexpr std::size_t maxCandidateNotes = 8192;

// The most notes one role may take: an even share of the candidate's notes,
// less a margin of four (8188, 4092 or 2726 for one, two or three voices).
std::size_t roleNoteLimit (int voices) noexcept;

// Where a role's grid steps fall: every `stepTicks` from `offsetTicks`. A
// Euclidean-gated role sounds only where the attempt's patterns let it.
struct RoleTiming
{
    std::int64_t stepTicks = 0;
    std::int64_t offsetTicks = 0;
    bool euclideanGated = false;
};

RoleTiming roleTiming (const CompositionRequest& request, const Intent& intent, int role);

// Writes role `role` of the candidate from scratch: walks its grid over the
// whole region, decides at each step whether the role sounds, finds the onset
// that best avoids the source and the other roles, and keeps each note whose
// collisions stay bearable; a role that finds no place gets one note at the
// start. The notes are then cleaned up and the expression lanes written.
//
// `index` must be current for every other role of the candidate (the role
// being written is never scanned). Draws from `random` only to thin the upper
// roles and to vary velocities, in step order. Polls the cancellation test at
// every step.
void placeRole (Composition& candidate, int role, const AttemptInputs& inputs, AttemptRandom& random,
                const CollisionIndex& index);

} // namespace quorelle
