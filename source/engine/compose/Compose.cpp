/*
 * Forwards a generate request unchanged to composeEnsemble and returns the composition it builds.
 */
#include "engine/compose/Compose.h"

#include "engine/compose/CandidateSearch.h"

namespace quorelle
{

Composition compose (const SessionState& session, const Intent& intent, Operation operation,
                     const CancelTest& isCancelled, int roleIndex)
{
    return composeEnsemble (session, intent, operation, isCancelled, roleIndex);
}

} // namespace quorelle
