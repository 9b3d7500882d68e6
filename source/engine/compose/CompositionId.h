#pragma once

#include "engine/records/CompositionRecords.h"
#include "engine/records/SessionState.h"

#include <string>

namespace quorelle
{

// The canonical text a composition's identity is hashed from: what it was made
// for (source hash, seed, family, mode, tempo and the request's scale, logic and
// feel), the analysis' tempo map and the notes and controls of the roles in use.
// Names, flags, the rationale and the measures stay out of it. Numbers are
// written locale-free.
std::string canonicalCompositionText (const Composition& composition, const SessionState& session);

// Sets the composition's `id`: the first 24 lower-case hex digits of the
// SHA-256 of its canonical text.
void assignCompositionId (Composition& composition, const SessionState& session);

} // namespace quorelle
