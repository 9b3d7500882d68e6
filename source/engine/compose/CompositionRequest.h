#pragma once

#include "engine/records/CompositionRecords.h"
#include "engine/records/Enumerations.h"
#include "engine/compose/RoleTexts.h"
#include "engine/records/SessionState.h"
#include "engine/timeline/Timebase.h"

#include <array>
#include <cstdint>

namespace quorelle
{

// A generate request after its checks: what kind of request it is, which roles
// it keeps, and the shared plan every attempt of the search builds on.
struct CompositionRequest
{
    int roleIndex = -1;                      // the role to vary, -1 for all roles
    bool roleRequest = false;                // a single role is to be varied
    bool variateWithResult = false;          // Variate on an existing result: roles change note by note
    bool retainAnchor = false;               // only the voice count changed: V1 stays, the rest adapt around it
    std::array<bool, roleCount> retained {}; // roles carried over unchanged (locked, or not the varied one)

    int requestedScale = Scale::Auto;
    std::int64_t barTicks = ticksPer44Bar;
    bool openFifths = false; // pitches held to tonic and fifth

    int family = 0;
    int mode = CreateMode::AutoCompanion;
    int effectiveArchitecture = CreateMode::Arp;

    CompositionPlan plan; // rationale included
    RoleTexts roleNames;  // of the effective architecture and the plan's logic
    RoleTexts roleDescriptions;
};

// Checks a request in its fixed order (the first failure throws its message and
// nothing else happens) and derives its flags, family, mode and plan. The
// session is only read. The search of the composer runs on what this returns.
CompositionRequest prepareCompositionRequest (const SessionState& session, const Intent& intent, Operation operation,
                                              int roleIndex);

} // namespace quorelle
