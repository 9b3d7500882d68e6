#pragma once

#include "session/StoredState.h"

#include <deque>
#include <memory>
#include <string>

namespace quorelle
{

// The "gzip-session-v2" envelope text (UTF-8, one line) of a committed state
// and its histories, built from their encodings: the payload, then the newest
// undo and then redo entries that fit the budgets (compressed bytes, inflated
// JSON), each walk stopping at the first that does not fit. Throws the 8 MiB
// message when the text passes 8 MiB. What readSessionEnvelope reads back.
//
// Every state written is left pointing at its text inside the new envelope;
// entries left out lose their text (and are encoded again should a later
// envelope have room for them), so the history holds no text of its own.
// `isCancelled` is tested while an entry is encoded ("Cancelled" when it holds).
std::shared_ptr<const std::string> writeStoredEnvelope (StoredState& current, std::deque<StoredState>& undoHistory,
                                                        std::deque<StoredState>& redoHistory,
                                                        const CancelTest& isCancelled = {});

} // namespace quorelle
