#pragma once

#include "engine/support/Checks.h"
#include "engine/records/CompositionRecords.h"
#include "engine/records/SessionState.h"

namespace quorelle
{

// The engine's entry for the generate command: the composer's result for the
// session, intent, operation and role (-1 for all roles); see composeEnsemble.
Composition compose (const SessionState& session, const Intent& intent, Operation operation,
                     const CancelTest& isCancelled, int roleIndex);

} // namespace quorelle
