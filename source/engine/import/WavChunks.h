#pragma once

#include "engine/import/ChunkBytes.h"
#include "engine/import/ChunkHidingStream.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorelle
{

// What JUCE's WAV reader would find in a RIFF or RF64 WAV file, from a walk
// over its chunks made the way that reader makes it, before the reader itself
// is given the bytes.

struct WavChunk
{
    std::int64_t position; // of its header
    std::uint64_t length;  // as claimed; for RF64 data, the ds64 size
    bool isData;
};

// The chunk headers the reader would read, one after another.
class WavChunkWalk
{
public:
    explicit WavChunkWalk (const ByteView& bytes);

    bool isWav() const noexcept { return wav; }
    // The next chunk, or nothing once the walk has ended.
    std::optional<WavChunk> next();

private:
    ByteView view;
    std::int64_t position = 0;
    std::uint64_t end = 0;
    std::uint64_t rf64DataBytes = 0;
    bool isRf64 = false;
    bool wav = false;
    bool finished = false;
};

// Where the sample data begins (the last "data" chunk counts). JUCE takes the
// data length from the header and pads a short file with silence; with the
// start known, the frames really present are (file size - start) / bytes per
// frame. Empty when the bytes hold no data chunk.
std::optional<std::int64_t> wavDataStart (const void* bytes, std::size_t size);

// Whether a format chunk names one of the Ogg Vorbis modes, for which JUCE's
// reader gives the whole file, from its first byte, to its Ogg Vorbis reader.
bool wavHoldsOggVorbis (const void* bytes, std::size_t size);

// False when a chunk that JUCE's reader copies into memory sized by the header
// and then walks entry by entry ("bext", "smpl", "inst", "cue ") claims more
// than the file holds or more than any real one needs: a few bytes of header
// could otherwise make it allocate gigabytes and spin through millions of
// made-up loop or cue entries.
bool wavMetadataChunksFit (const void* bytes, std::size_t size);

inline constexpr std::uint64_t maxWavMetadataChunkBytes = 1 << 20;

// The bytes of a WAV file as JUCE's reader is to be given them. While it
// opens, every chunk of metadata it would parse ("LIST" with its INFO and adtl
// lists, "bext", "smpl", "inst", "cue ", "axml", "iXML", "acid", "Trkn"), none
// of which the import uses, is hidden under the name "JUNK": the reader parses
// what such a chunk claims to hold without bounds (a list of a million labels
// took it seconds and gigabytes, one claiming more bytes than the file holds
// kept it looping forever, and XML nested deep enough overflowed the stack).
// A chunk of no length stays as it is, since the reader's walk would stop at
// one whose name it does not know.
ChunkHidingStream* createWavInputStream (const juce::MemoryBlock& bytes);

} // namespace quorelle
