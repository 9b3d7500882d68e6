#pragma once

#include "engine/records/CompositionRecords.h"

#include <cstdint>

namespace quorelle
{

// Brings a finished role's notes into shape for a region of regionTicks: every
// note starts inside the region and lasts at least a tick without passing its
// end, notes of one pitch never overlap (an earlier note is cut back to the
// next start, and disappears when that leaves it empty), and the list is in
// note order (start, pitch, end). Of notes equal in those three keys the one
// with the higher velocity, then the higher channel, survives. An empty region
// keeps no notes.
void cleanupRoleNotes (Role& role, std::int64_t regionTicks);

} // namespace quorelle
