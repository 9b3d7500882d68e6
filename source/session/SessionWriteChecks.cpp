/*
 * Checks a session before it is saved against the limits that the included readers share. Every
 * source, the saved-idea count, the result's plan and every candidate's plan are checked in that
 * order. Each check throws its fixed message through require, so the first value out of range
 * stops the save.
 */
#include "session/SessionWriteChecks.h"

#include "engine/support/Checks.h"
#include "session/CompositionJsonReader.h"
#include "session/SourceJsonReader.h"
#include "session/StoredSourcePath.h"

namespace quorelle
{
namespace
{
void requireStorableSource (const Source& source)
{
    requireStoredSourcePath (source.path);
    // Both tempo bounds are inclusive; a tempo exactly at the minimum or the maximum passes.
    require (source.tempo >= minStoredSourceTempoBpm && source.tempo <= maxStoredSourceTempoBpm,
             unsavableSourceTempoMessage);
    require (source.durationSeconds <= maxStoredDurationSeconds, unsavableSourceDurationMessage);
}

void requireStorableComposition (const Composition& composition)
{
    // The phrase and tension lists are checked separately against the same limit, and either one
    // being too long fails with the same message.
    require (composition.plan.phrases.size() <= maxStoredPhraseEntries &&
                 composition.plan.tensions.size() <= maxStoredPhraseEntries,
             unsavablePhraseMapMessage);
}
} // namespace

void requireStorableSession (const SessionState& state)
{
    for (const auto& source : state.sources)
        requireStorableSource (source);
    require (state.candidates.size() <= maxSavedCandidates, unsavableCandidateCountMessage);
    // The composition field is checked only when hasResult marks it as holding a result.
    if (state.hasResult)
        requireStorableComposition (state.composition);
    for (const auto& candidate : state.candidates)
        requireStorableComposition (candidate);
}

} // namespace quorelle
