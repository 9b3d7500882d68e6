#pragma once

#include "engine/Checks.h"
#include "engine/CompositionRecords.h"
#include "engine/SessionState.h"

namespace quorelle
{

// The engine's entry for the generate command: the composer's result for the
// session, intent, operation and role (-1 for all roles); see composeEnsemble.
Composition compose (const SessionState& session, const Intent& intent, Operation operation,
                     const CancelTest& isCancelled, int roleIndex);

} // namespace quorelle
