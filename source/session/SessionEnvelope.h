#pragma once

#include "engine/support/Checks.h"
#include "engine/records/SessionState.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace quorelle
{

// The "gzip-session-v2" envelope that the host project stores: one line of JSON
// {"encoding", "payload", "sha256", "undo", "redo"} holding the compressed session
// and as many of the newest undo and redo states as the budgets allow.

inline const char* const sessionEnvelopeEncoding = "gzip-session-v2";
inline constexpr std::size_t maxEnvelopeBytes = 8 * 1024 * 1024;
inline constexpr std::size_t maxHistoryEntries = 16;
// Compressed payload plus history entries, when writing.
inline constexpr std::size_t maxWrittenCompressedBytes = 5 * 1024 * 1024;
// Decoded payload plus history entries, when reading.
inline constexpr std::size_t maxReadCompressedBytes = 6 * 1024 * 1024;
// Session JSON inflated from the payload and every history entry together. Each
// state may hold 64 MiB on its own; without a shared bound 33 of them could make
// one envelope of 8 MiB inflate to 2 GiB and be parsed and analysed 33 times.
// The writer keeps to the same bound, so every envelope it writes loads.
inline constexpr std::size_t maxEnvelopeJsonBytes = 64 * 1024 * 1024;

inline const char* const envelopeTooLargeToWriteMessage = "Saved session exceeds 8 MiB. Import a shorter source.";
inline const char* const envelopeTooLargeMessage = "Session exceeds 8 MiB.";
inline const char* const plainChecksumMismatchMessage = "Session checksum mismatch.";
inline const char* const invalidHistoryMessage = "Invalid saved undo history.";
inline const char* const invalidHistoryEntryMessage = "Invalid or oversized undo encoding.";

// What the envelope has used so far: compressed bytes and inflated JSON bytes.
struct HistoryBudget
{
    std::size_t compressedBytes = 0;
    std::size_t jsonBytes = 0;
};

// Encodes the newest entries of `history` (oldest first) that fit the budgets,
// walking from the newest back and stopping at the first that does not fit, even
// if an older one would. Returns the entries' texts oldest first as a JSON array
// and raises `budget` by what they use.
juce::var encodeHistory (const std::vector<SessionState>& history, HistoryBudget& budget);

// The envelope text (UTF-8, no terminator) for a state and its histories. Throws
// the compression messages, or envelopeTooLargeToWriteMessage above 8 MiB.
juce::MemoryBlock writeSessionEnvelope (const SessionState& state, const std::vector<SessionState>& undoHistory,
                                        const std::vector<SessionState>& redoHistory);

struct RestoredSession
{
    SessionState state;
    std::vector<SessionState> undoHistory; // oldest first
    std::vector<SessionState> redoHistory; // oldest first
};

// Reads an envelope with every check and message of the format: the 8 MiB text
// limit, the payload's encoding and checksum, its decompression and the session
// reader, then both histories; or the older plain form, with no history.
// `isCancelled` is tested before each history entry ("Cancelled" when it holds).
RestoredSession readSessionEnvelope (const juce::MemoryBlock& envelope, const CancelTest& isCancelled = {});

} // namespace quorelle
