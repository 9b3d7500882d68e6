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

// All bytes of a file, read once with the refusals of readSourceFile, and
// their content hash (as contentHash gives it), computed on a helper thread
// that follows the reading without holding it back: the bytes are ready when
// the constructor returns, and the caller may use them (decode them) while the
// last chunks are still being hashed. The cancellation test is polled between
// chunks, on the calling thread only. The bytes are freed only once the helper
// has stopped, on every way out: the hash taken, a throw in the constructor or
// in the caller's work on the bytes, a cancel. Neither copied nor moved, since
// the helper reads the bytes where they are. `seams` lets a test start, hold
// or watch the hashing helper.
class SourceFileHashing
{
public:
    explicit SourceFileHashing (const juce::File& file, const CancelTest& isCancelled = {},
                                const PipelinedSha256Seams& seams = {});
    SourceFileHashing (const SourceFileHashing&) = delete;
    SourceFileHashing& operator= (const SourceFileHashing&) = delete;

    // Empty once taken or released.
    const juce::MemoryBlock& bytes() const { return data; }

    // Waits for the chunks not yet hashed (the first call); once it returns
    // the helper has stopped. Rethrows a failure of the hashing.
    const juce::String& hash();

    // The bytes, for a caller that keeps them; takes the hash first.
    juce::MemoryBlock takeBytes();

    // Frees the bytes; takes the hash first.
    void releaseBytes();

private:
    juce::MemoryBlock data; // before the hasher: freed only after its helper has stopped
    PipelinedSha256 sha;
    juce::String digest;
    bool hashed = false;
};

// All bytes of the file and their content hash, read once as SourceFileHashing
// reads them; returns once both are done.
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
