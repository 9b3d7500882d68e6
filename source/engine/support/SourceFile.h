#pragma once

#include "engine/support/Checks.h"
#include "engine/support/Sha256.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quorelle
{

inline constexpr std::int64_t maxSourceBytes = 268435456; // 256 MiB

inline const char* const cannotOpenSourceMessage = "Cannot open source.";

// All bytes of the file, read once. Throws "Cannot open source." when the file
// cannot be opened, a read fails, or fewer or more bytes arrive than the file
// holds (it changed while being read): never a silent prefix. The cancellation
// test is polled between chunks, so a large file can be abandoned mid-read.
juce::MemoryBlock readSourceFile (const juce::File& file, const CancelTest& isCancelled = {});

// All bytes of the file and their content hash (as contentHash gives it), read
// once, with the refusals of readSourceFile. The hash is computed on a helper
// thread as the chunks arrive, so it costs little more than the reading; the
// cancellation test is polled between chunks, on the calling thread only.
// `seams` lets a test start, hold or watch the hashing helper.
struct HashedSourceFile
{
    juce::MemoryBlock bytes;
    juce::String hash;
};
HashedSourceFile readAndHashSourceFile (const juce::File& file, const CancelTest& isCancelled = {},
                                        const PipelinedSha256Seams& seams = {});

// Content hash of a source: SHA-256 as 64 lower-case hex digits (the same digest
// as juce::SHA256, computed by libcrypto, which is several times faster). The
// cancellation test is polled between chunks.
juce::String contentHash (const void* data, std::size_t size, const CancelTest& isCancelled = {});
juce::String contentHash (const juce::MemoryBlock& bytes, const CancelTest& isCancelled = {});

// The same hash streamed from the file, with the same refusals as readSourceFile;
// used where the bytes themselves are not needed (relink, restore). Each chunk
// is hashed while the next is read.
juce::String contentHash (const juce::File& file, const CancelTest& isCancelled = {});

} // namespace quorelle
