#pragma once

#include "engine/compose/AttemptGrid.h"
#include "engine/compose/AttemptRandom.h"
#include "engine/compose/CollisionScore.h"
#include "engine/records/CompositionRecords.h"

namespace quorelle
{

// Varies role `role` of the candidate note by note, starting from a whole copy
// of the current composition's role: at most ceil(n x distance x 0.48) notes
// change, each through the dimensions the intent selects (Groove moves the
// onset, Notes the pitch, Shape the velocity and length, Structure every eighth
// note by part of the rhythm period). Every eighth note from the first stays,
// except that a role request may change a role of a single note. The role is
// cleaned up afterwards; its controls stay as copied.
//
// `index` must be current for every other role of the candidate. Polls the
// cancellation test at every note it walks.
void varyRole (Composition& candidate, int role, const AttemptInputs& inputs, AttemptRandom& random,
               const CollisionIndex& index);

} // namespace quorelle
