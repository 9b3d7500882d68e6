#pragma once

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

// Where the reader would meet an Apple Loops category chunk ("cate"): its
// header's position. JUCE's reader walks such a chunk in steps that can read up
// to two bytes past its end.
std::vector<std::int64_t> aiffCategoryChunks (const void* bytes, std::size_t size);

// The bytes of an AIFF file as JUCE's reader is to be given them (it does not
// copy them): the category chunks, of no use to the system, under a name the
// reader skips.
juce::InputStream* createAiffInputStream (const juce::MemoryBlock& bytes);

} // namespace quorelle
