#pragma once

#include "engine/records/SessionState.h"
#include "engine/support/Checks.h"
#include "session/GzipCodec.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorelle
{

// What the envelope needs of one encoded state besides its text: the SHA-256
// of its compressed bytes and the sizes the budgets count. Made once.
struct EncodedState
{
    juce::String sha256; // lower-case hex
    std::size_t compressedBytes = 0;
    std::size_t jsonBytes = 0;
};

// Where a state's size-prefixed base64 text is held: a span of a shared buffer,
// normally of the last saved envelope itself, so that the history holds no text
// of its own. Empty when the entry was not written into that envelope.
struct EncodedText
{
    std::shared_ptr<const std::string> buffer;
    std::size_t offset = 0;
    std::size_t length = 0;

    bool empty() const noexcept { return buffer == nullptr; }
    std::string_view view() const noexcept { return { buffer->data() + offset, length }; }
};

// A committed state or a history entry; the state it holds never changes. Its heavy parts
// (the sources with their preview samples, frames and notes, the analysis and
// the saved ideas) are shared by pointer with the states before and after it
// that did not change them, so sixteen undo steps of a mute hold the sources
// once; `rest` holds every other field (its sources and candidates are empty).
struct StoredState
{
    std::shared_ptr<const std::vector<Source>> sources;
    std::shared_ptr<const DeflatedPiece> sourcesPiece; // the sources' deflated JSON, travels with them; null until made
    std::shared_ptr<const TrackDna> analysis;
    std::shared_ptr<const std::vector<Composition>> candidates;
    std::shared_ptr<const SessionState> rest;
    std::shared_ptr<const EncodedState> encoded; // null until first needed
    EncodedText text;
};

// Parts a task's next state shares unchanged with a stored state; the commit
// keeps the stored ones instead of the task's copies. Null parts are new.
struct SharedParts
{
    std::shared_ptr<const std::vector<Source>> sources;
    std::shared_ptr<const DeflatedPiece> sourcesPiece;
    std::shared_ptr<const TrackDna> analysis;
    std::shared_ptr<const std::vector<Composition>> candidates;
    std::shared_ptr<const EncodedState> encoded; // the very same state (undo, redo)
    EncodedText text;
};

enum SharedPart : unsigned
{
    shareNothing = 0,
    shareSources = 1, // sources and analysis
    shareCandidates = 2,
    shareEverything = 7 // the whole state, encoding included
};

SharedParts sharedParts (const StoredState& stored, unsigned parts);

// Compresses and encodes `state` into `stored` (the compression's own messages
// when it cannot be stored), reusing the deflated sources the stored state
// carries. `isCancelled` is tested inside the compression ("Cancelled").
void encodeState (const SessionState& state, StoredState& stored, const CancelTest& isCancelled = {});

// Splits a whole state into shared parts: the parts in `shared` are kept when
// they still match, the others are copied once (never aliased into `whole`,
// which the view alone keeps). A committed state is encoded at once; a history
// entry read from a project may wait (`encodeNow` false): the envelope encodes
// it when a walk over the history first reaches it.
StoredState storeState (const SessionState& whole, const SharedParts& shared, bool encodeNow = true,
                        const CancelTest& isCancelled = {});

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
