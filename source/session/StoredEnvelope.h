#pragma once

#include "session/StoredState.h"

#include <juce_core/juce_core.h>

#include <deque>

namespace quorelle
{

// The "gzip-session-v2" envelope text of a committed state and its histories,
// built from their encodings made once: the payload, then the newest undo and
// then redo entries that fit the budgets (compressed bytes, inflated JSON),
// each walk stopping at the first that does not fit. Throws the 8 MiB message
// when the text passes 8 MiB. What readSessionEnvelope reads back.
juce::MemoryBlock writeStoredEnvelope (const EncodedState& payload, const std::deque<StoredState>& undoHistory,
                                       const std::deque<StoredState>& redoHistory);

} // namespace quorelle
