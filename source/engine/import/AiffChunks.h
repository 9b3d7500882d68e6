#pragma once

#include "engine/import/ChunkBytes.h"
#include "engine/import/ChunkHidingStream.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorelle
{

// What JUCE's AIFF reader would find in an AIFF or AIFF-C file, from a walk
// over its chunks made the way that reader makes it, before the reader itself
// is given the bytes.

struct AiffChunk
{
    std::int64_t position; // of its header
    std::uint64_t length;  // as claimed
};

// The chunk headers the reader would read, one after another.
class AiffChunkWalk
{
public:
    explicit AiffChunkWalk (const ByteView& bytes);

    bool isAiff() const noexcept { return aiff; }
    // The next chunk, or nothing once the walk has ended.
    std::optional<AiffChunk> next();

private:
    ByteView view;
    std::int64_t position = 0;
    std::int64_t end = 0;
    bool aiff = false;
    bool finished = false;
};

// Where the sample data begins (the last "SSND" chunk counts: its body after
// the offset and block size fields, moved on by the offset). JUCE takes the
// data length from the header and pads a short file with silence; with the
// start known, the frames really present are (file size - start) / bytes per
// frame. Empty when the bytes hold no sound data chunk, or the last one has a
// negative offset.
std::optional<std::int64_t> aiffDataStart (const void* bytes, std::size_t size);

// False when a chunk that JUCE's reader walks entry by entry or copies into
// memory sized by the header ("MARK", "COMT", "INST", "cate") claims
// more than the file holds or more than any real one needs, or when a marker
// or comment chunk claims more entries than its size can hold: a few bytes of
// header could otherwise keep the reader busy for many seconds with made-up
// entries.
bool aiffMetadataChunksFit (const void* bytes, std::size_t size);

inline constexpr std::uint64_t maxAiffMetadataChunkBytes = 1 << 16;

// The bytes of an AIFF file as JUCE's reader is to be given them. While it
// opens, the chunks of metadata it would parse ("MARK", "COMT", "INST",
// "basc"), none of which the import uses, are hidden under the name "CATE":
// within the sizes the scan above allows, a file of many of them still kept
// the reader busy for seconds. Apple Loops category chunks ("cate") are hidden
// for good: the reader walks one in steps that can read up to two bytes past
// its end.
ChunkHidingStream* createAiffInputStream (const juce::MemoryBlock& bytes);

} // namespace quorelle
