#pragma once

#include "engine/records/SessionState.h"
#include "session/JsonChecks.h"

namespace quorelle
{

inline constexpr int compositionIdCharacters = 24;

// Phrase starts (and tension ticks) a stored plan may hold: one per bar of the
// largest bar grid and the end. The writer checks it too, since a plan built on a
// very short bar can hold more.
inline constexpr std::size_t maxStoredPhraseEntries = 2049;

// One stored composition object (the ensemble or a saved idea), checked against
// the session read so far: its sources and freshly derived analysis are complete.
// The measures are derived again; the role descriptions stay empty.
Composition readCompositionJson (const JsonValue& value, const SessionState& session, int schemaVersion);

} // namespace quorelle
