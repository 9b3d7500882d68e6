#pragma once

#include "engine/records/CompositionRecords.h"
#include "session/JsonTreeBuilding.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

// One composition object: identity, plan and the first voiceCount role slots.
// The measures and the role descriptions are not stored. `floats` says how the
// plan's single-precision fields stand in the tree (JsonTreeBuilding.h).
juce::var writeCompositionJson (const Composition& composition, FloatText floats = FloatText::widened);

} // namespace quorelle
