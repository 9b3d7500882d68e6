#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

// The ";"-joined wildcard list that file choosers offer and dropped files are
// matched against: every registered audio reader's extensions, then the fixed
// patterns not yet present. Computed afresh on every call.
juce::String sourceFilePatterns();

} // namespace quorelle
