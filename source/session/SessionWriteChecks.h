#pragma once

#include "engine/records/SessionState.h"

namespace quorelle
{

inline const char* const unsavableSourceTempoMessage = "Source tempo must lie within 20-300 BPM to be saved.";
inline const char* const unsavableSourceDurationMessage = "Source longer than 3600 seconds cannot be saved.";
inline const char* const unsavablePhraseMapMessage = "Composition has too many phrases to be saved.";
inline const char* const unsavableCandidateCountMessage = "More than 16 saved ideas cannot be saved.";

// The reader's bounds that the engine's own output can pass, checked before a
// session is written so that the command fails before it commits instead of
// leaving a project that cannot be loaded: a stored source path, a source's tempo
// (a MIDI file's tempo events are not limited by its import) and duration in
// seconds, the phrase and tension lists of every stored composition, and the
// number of saved ideas (at most 16).
// Non-finite numbers are refused by the JSON writer itself.
void requireStorableSession (const SessionState& state);

} // namespace quorelle
