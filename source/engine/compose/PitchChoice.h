#pragma once

#include "engine/compose/CollisionScore.h"
#include "engine/records/CompositionRecords.h"
#include "engine/records/SessionState.h"

#include <cstdint>

namespace quorelle
{

// The best pitch within an octave of the target for a note spanning
// [start, end) in role `role`: scale, open fifths and the bar's harmony filter
// the candidates; the cost weighs collisions, distance from the target and the
// previous pitch, harmony, the anchor (V1) and the colour of the tension. The
// lowest pitch wins ties. When nothing passes the filters the target itself is
// returned, held to 0..127 so the answer is always a MIDI pitch.
int choosePitch (int target, std::int64_t start, std::int64_t end, int role, const Composition& composition,
                 const SessionState& session, int previousPitch, bool openFifths, int requestedScale, float tension,
                 bool colour, const CollisionIndex& index);

// The same with an index built for this one call.
int choosePitch (int target, std::int64_t start, std::int64_t end, int role, const Composition& composition,
                 const SessionState& session, int previousPitch, bool openFifths, int requestedScale, float tension,
                 bool colour);

} // namespace quorelle
