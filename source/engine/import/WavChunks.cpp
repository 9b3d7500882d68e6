/*
 * Walks the chunk headers of a RIFF or RF64 WAV file in the order JUCE's WAV reader reads them,
 * and answers questions about the file from that walk before the reader ever sees it.
 * `WavChunkWalk` checks the file header once in its constructor, taking RF64's sizes from its
 * "ds64" chunk, and then `next` hands out one chunk at a time until the declared end or the bytes
 * run out. The helpers below each run one full walk through `walkChunks` to find the data start,
 * an Ogg Vorbis format tag, or oversized metadata. `createWavInputStream` uses the same walk to
 * choose which chunks to hide under "JUNK".
 */
#include "engine/import/WavChunks.h"

#include "engine/import/ChunkBytes.h"

#include <cstring>
#include <functional>

namespace quorelle
{
namespace
{
constexpr std::int64_t chunkHeaderBytes = 8;
constexpr std::int64_t riffHeaderBytes = 12;
constexpr std::uint32_t minDs64Bytes = 28;

// Every chunk of metadata the reader parses, while it opens (an empty one
// holds nothing to parse).
ChunkHidingStream::Hidden hiddenFromTheReader (const ByteView& view, const WavChunk& chunk)
{
    // The name is compared at the chunk header's position; a chunk claiming no bytes gets `no`
    // even when its name is on this list.
    if (chunk.length > 0)
        for (const auto* name : { "LIST", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "acid", "Trkn" })
            if (view.tagAt (chunk.position, name))
                return ChunkHidingStream::Hidden::whileOpening;
    return ChunkHidingStream::Hidden::no;
}

// Calls `visit` for every chunk header the reader would read; false when the
// bytes are no WAV file.
bool walkChunks (const ByteView& view, const std::function<void (const WavChunk&)>& visit)
{
    WavChunkWalk walk (view);
    if (! walk.isWav())
        return false;
    while (const auto chunk = walk.next())
        visit (*chunk);
    return true;
}
} // namespace

WavChunkWalk::WavChunkWalk (const ByteView& bytes) : view (bytes)
{
    // Both "RIFF" and "RF64" files carry "WAVE" at byte 8, so that check comes first; without it,
    // `wav` stays false and `next` returns nothing.
    if (! view.has (0, riffHeaderBytes) || ! view.tagAt (8, "WAVE"))
        return;

    isRf64 = view.tagAt (0, "RF64");
    if (! isRf64 && ! view.tagAt (0, "RIFF"))
        return;

    position = riffHeaderBytes;
    // The RIFF size at byte 4 leaves out the first 8 bytes, so a size of 36 gives an end of 44.
    end = view.littleEndian (4, 4) + chunkHeaderBytes;
    if (isRf64)
    {
        // RF64 keeps the real sizes in a "ds64" chunk right after "WAVE".
        if (! view.tagAt (position, "ds64") || ! view.has (position, chunkHeaderBytes + minDs64Bytes))
            return;
        const auto length = view.littleEndian (position + 4, 4);
        if (length < minDs64Bytes)
            return;
        // The ds64 body holds the real RIFF size at offset 8 and the data size at offset 16, each
        // 8 bytes, replacing the 32-bit fields.
        end = view.littleEndian (position + 8, 8) + chunkHeaderBytes;
        rf64DataBytes = view.littleEndian (position + 16, 8);
        // Chunk bodies are padded to an even length, so a ds64 of length 29 moves the position by
        // 8 + 30 = 38.
        position += chunkHeaderBytes + static_cast<std::int64_t> (length + (length & 1));
    }
    wav = true;
}

std::optional<WavChunk> WavChunkWalk::next()
{
    // A chunk is read only when all 8 bytes of its header lie inside the bytes, so `position + 8`
    // never passes `view.length()` for any chunk handed out.
    if (! wav || finished || static_cast<std::uint64_t> (position) >= end || ! view.has (position, chunkHeaderBytes))
        return std::nullopt;
    WavChunk chunk { position, view.littleEndian (position + 4, 4), view.tagAt (position, "data") };
    // Only the data chunk takes the ds64 size, and only when that size is not zero; every other
    // chunk keeps its header's length.
    if (chunk.isData && isRf64 && rf64DataBytes > 0)
        chunk.length = rf64DataBytes;
    // Lengths come from the file: one past its end finishes the walk.
    if (chunk.length > view.length())
        finished = true;
    else
        position += chunkHeaderBytes + static_cast<std::int64_t> (chunk.length + (chunk.length & 1));
    return chunk;
}

std::optional<std::int64_t> wavDataStart (const void* bytes, std::size_t size)
{
    std::optional<std::int64_t> start;
    walkChunks (ByteView (bytes, size),
                [&start] (const WavChunk& chunk)
                {
                    // Each later data chunk overwrites `start`, and the value is the first byte
                    // after the header, not the header itself.
                    if (chunk.isData)
                        start = chunk.position + chunkHeaderBytes;
                });
    return start;
}

bool wavHoldsOggVorbis (const void* bytes, std::size_t size)
{
    const ByteView view (bytes, size);
    bool oggVorbis = false;
    walkChunks (view,
                [&view, &oggVorbis] (const WavChunk& chunk)
                {
                    // The format tag is the first two bytes of the "fmt " body, read
                    // little-endian.
                    const auto tagAt = chunk.position + chunkHeaderBytes;
                    if (! view.tagAt (chunk.position, "fmt ") || ! view.has (tagAt, 2))
                        return;
                    const auto tag = view.littleEndian (tagAt, 2);
                    // Any "fmt " chunk with one of these tags is enough; once `oggVorbis` is true,
                    // it stays true for the rest of the walk.
                    for (const auto vorbis : { 0x674f, 0x6750, 0x6751, 0x676f, 0x6770, 0x6771 })
                        oggVorbis = oggVorbis || tag == static_cast<std::uint64_t> (vorbis);
                });
    return oggVorbis;
}

bool wavMetadataChunksFit (const void* bytes, std::size_t size)
{
    const ByteView view (bytes, size);
    bool fit = true;
    walkChunks (view,
                [&view, &fit] (const WavChunk& chunk)
                {
                    const auto copied = view.tagAt (chunk.position, "bext") || view.tagAt (chunk.position, "smpl") ||
                                        view.tagAt (chunk.position, "inst") || view.tagAt (chunk.position, "INST") ||
                                        view.tagAt (chunk.position, "cue ");
                    // Cannot wrap: `next` only hands out chunks whose header fits inside the
                    // bytes, so this is at least zero.
                    const auto available =
                        view.length() - static_cast<std::uint64_t> (chunk.position + chunkHeaderBytes);
                    // Only the copied chunks are checked, and either limit fails the whole file: a
                    // 2 MiB "cue " fails even in a large file, and a 100-byte "smpl" with 50 bytes
                    // left after its header fails as well.
                    if (copied && (chunk.length > maxWavMetadataChunkBytes || chunk.length > available))
                        fit = false;
                });
    return fit;
}

ChunkHidingStream* createWavInputStream (const juce::MemoryBlock& bytes)
{
    // The walk type, the choice of chunks to hide and their replacement name go to
    // `streamHidingChunks`.
    return streamHidingChunks<WavChunkWalk> (bytes, hiddenFromTheReader, "JUNK");
}

} // namespace quorelle
