#pragma once

#include "engine/records/SessionState.h"
#include "engine/support/Checks.h"
#include "session/GzipCodec.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>

namespace quorelle
{

inline constexpr std::size_t maxSessionJsonBytes = 64 * 1024 * 1024;
inline constexpr std::size_t maxCompressedSessionBytes = 8 * 1024 * 1024;
inline constexpr int sessionCompressionLevel = 5;

inline const char* const sessionTooLargeToWriteMessage = "Session analysis exceeds the 64 MiB serialization limit.";
inline const char* const sessionCompressionFailedMessage = "Session compression failed.";
inline const char* const compressedSessionTooLargeMessage = "Compressed session exceeds 8 MiB.";
inline const char* const decompressedSessionTooLargeMessage = "Decompressed state exceeds 64 MiB.";
inline const char* const damagedSessionEncodingMessage = "Session encoding or checksum invalid.";

struct CompressedSession
{
    juce::MemoryBlock bytes;   // the gzip stream
    std::size_t jsonBytes = 0; // length of the session JSON text it holds
};

// The session JSON of `state` as one line, gzip-compressed at level 5 as one
// standard gzip member. Refuses a session the reader could not load again
// (requireStorableSession), a non-finite number and JSON text over 64 MiB, each
// with its message.
//
// The member is joined from three pieces deflated apart: the text before the
// source objects, the source objects, and the text after them. `sourcesPiece`,
// when given, holds the deflated source objects of exactly `state.sources` from
// an earlier call, or receives them: a commit that leaves the sources alone
// (a mute, a lock, a new idea) compresses only the small rest. `isCancelled` is
// tested between deflate blocks and throws "Cancelled" once it holds.
CompressedSession compressSessionCounted (const SessionState& state, const CancelTest& isCancelled = {},
                                          std::shared_ptr<const DeflatedPiece>* sourcesPiece = nullptr);
juce::MemoryBlock compressSession (const SessionState& state);

// The session JSON line that compressSessionCounted compresses (no checks).
std::string writeSessionJsonText (const SessionState& state);

// Inflates at most `maxJsonBytes` of session JSON and reads it. A damaged,
// truncated or over-long stream fails with `damagedMessage`, one that inflates
// further with `oversizedMessage`; the reader's own messages pass through.
// `jsonBytes`, when given, receives the inflated length.
SessionState readCompressedSession (const void* data, std::size_t size, std::size_t maxJsonBytes,
                                    const char* damagedMessage, const char* oversizedMessage,
                                    std::size_t* jsonBytes = nullptr);

// A compressed session of at most 8 MiB, inflated to at most 64 MiB and read.
SessionState decompressSession (const juce::MemoryBlock& block);

} // namespace quorelle
