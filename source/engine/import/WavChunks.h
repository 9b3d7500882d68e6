#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorelle
{

// What JUCE's WAV reader would find in a RIFF or RF64 WAV file, from a walk
// over its chunks made the way that reader makes it, before the reader itself
// is given the bytes.

// Where the sample data begins (the last "data" chunk counts). JUCE takes the
// data length from the header and pads a short file with silence; with the
// start known, the frames really present are (file size - start) / bytes per
// frame. Empty when the bytes hold no data chunk.
std::optional<std::int64_t> wavDataStart (const void* bytes, std::size_t size);

// False when a chunk that JUCE's reader copies into memory sized by the header
// and then walks entry by entry ("bext", "smpl", "inst", "cue ") claims more
// than the file holds or more than any real one needs: a few bytes of header
// could otherwise make it allocate gigabytes and spin through millions of
// made-up loop or cue entries.
bool wavMetadataChunksFit (const void* bytes, std::size_t size);

inline constexpr std::uint64_t maxWavMetadataChunkBytes = 1 << 20;

} // namespace quorelle
