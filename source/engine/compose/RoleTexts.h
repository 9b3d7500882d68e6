#pragma once

#include "engine/records/CompositionRecords.h"

#include <juce_core/juce_core.h>

#include <array>

namespace quorelle
{

using RoleTexts = std::array<juce::String, roleCount>;

// Names of V1, V2, V3 for an effective architecture (1 Arp, 2 Pad, 3 Line; any
// other value reads as Arp) and an ensemble logic (outside 0..3 reads as Interlock).
RoleTexts roleNames (int architecture, int ensembleLogic);

// One-line descriptions of V1, V2, V3: chosen by the logic, and by the
// architecture only under Layer.
RoleTexts roleDescriptions (int architecture, int ensembleLogic);

// The plan's one-line account of its choices: who chose the architecture, the
// logic, the feel when one is set, and the scale when one applies.
juce::String rationaleText (int mode, int architecture, const CompositionPlan& plan);

// Replaces the rationale when only the voice count changed and V1 was kept.
inline const char* const retainedAnchorRationale =
    "Existing anchor retained; added/remaining roles jointly adapted around it.";

} // namespace quorelle
