#pragma once

#include "engine/support/Checks.h"
#include "engine/records/CompositionRecords.h"
#include "engine/compose/CompositionRequest.h"
#include "engine/records/SessionState.h"

#include <cstdint>

namespace quorelle
{

// The composer: checks the request, makes 48 seeded attempts, each a complete
// candidate built from the shared plan (roles retained, placed afresh or, for a
// Variate on a result, varied note by note), measures and scores every kept
// candidate and returns the best, with its id. A varied role must differ from
// its earlier versions, and a New Idea from the recent ideas. Throws the
// user's message when nothing fits, and "Cancelled" when the test holds (at
// every attempt, grid step and varied note). The session is only read.
Composition composeEnsemble (const SessionState& session, const Intent& intent, Operation operation,
                             const CancelTest& isCancelled, int roleIndex);

// One attempt of the search, before it is judged: the candidate and how many
// numbers it drew from its generator.
struct AttemptCandidate
{
    Composition candidate;
    std::uint64_t draws = 0;
};

// Builds the candidate of attempt `attempt` (0..47) for a checked request.
// Throws when the retained roles and the plan's channels clash.
AttemptCandidate composeAttempt (const SessionState& session, const Intent& intent, const CompositionRequest& request,
                                 int attempt, const CancelTest& isCancelled);

} // namespace quorelle
