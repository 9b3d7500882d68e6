#pragma once

#include "engine/records/SessionState.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorelle
{

// One state as the envelope stores it, encoded once: the gzip payload's
// size-prefixed base64 text, its SHA-256 and the sizes the budgets count.
struct EncodedState
{
    juce::String base64;
    juce::String sha256;         // of the compressed bytes, lower-case hex
    std::size_t compressedBytes = 0;
    std::size_t jsonBytes = 0;
};

// A committed state or a history entry, immutable once made. Its heavy parts
// (the sources with their preview samples, frames and notes, the analysis and
// the saved ideas) are shared by pointer with the states before and after it
// that did not change them, so sixteen undo steps of a mute hold the sources
// once; `rest` holds every other field (its sources and candidates are empty).
struct StoredState
{
    std::shared_ptr<const std::vector<Source>> sources;
    std::shared_ptr<const TrackDna> analysis;
    std::shared_ptr<const std::vector<Composition>> candidates;
    std::shared_ptr<const SessionState> rest;
    std::shared_ptr<const EncodedState> encoded;
};

// Parts a task's next state shares unchanged with a stored state; the commit
// keeps the stored ones instead of the task's copies. Null parts are new.
struct SharedParts
{
    std::shared_ptr<const std::vector<Source>> sources;
    std::shared_ptr<const TrackDna> analysis;
    std::shared_ptr<const std::vector<Composition>> candidates;
    std::shared_ptr<const EncodedState> encoded; // the very same state (undo, redo)
};

enum SharedPart : unsigned
{
    shareNothing = 0,
    shareSources = 1,     // sources and analysis
    shareCandidates = 2,
    shareEverything = 7   // the whole state, encoding included
};

SharedParts sharedParts (const StoredState& stored, unsigned parts);

// The session JSON of `state` compressed and encoded (the compression's own
// messages when it cannot be stored).
std::shared_ptr<const EncodedState> encodeState (const SessionState& state);

// Splits a whole state into shared parts: the parts in `shared` are kept when
// they still match, the others point into `whole` without copying it.
StoredState storeState (const std::shared_ptr<const SessionState>& whole, const SharedParts& shared);

// The whole state again, as one value (copies every part).
SessionState assembleState (const StoredState& stored);

// The size estimate of a state: 32 bytes per note, 176 per audio frame and 24
// per control event of every source, and 32 per note and 24 per control event
// of every role of every saved candidate.
std::uint64_t estimateStateSize (const SessionState& state);

// The same count over stored parts, each shared part counted once however many
// states hold it: what the history really keeps.
std::uint64_t estimateSourcesSize (const std::vector<Source>& sources);
std::uint64_t estimateCandidatesSize (const std::vector<Composition>& candidates);

} // namespace quorelle
