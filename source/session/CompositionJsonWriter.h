#pragma once

#include "engine/records/CompositionRecords.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

// One composition object: identity, plan and the first voiceCount role slots.
// The measures and the role descriptions are not stored.
juce::var writeCompositionJson (const Composition& composition);

} // namespace quorelle
