#include "engine/import/AiffChunks.h"

#include "engine/import/ChunkBytes.h"

#include <cstring>
#include <functional>

namespace quorelle
{
namespace
{
constexpr std::int64_t chunkHeaderBytes = 8;
constexpr std::int64_t formHeaderBytes = 12;
constexpr std::int64_t soundDataFieldBytes = 8; // offset and block size before the samples
constexpr std::uint64_t countFieldBytes = 2;
// The smallest marker (id, position, an empty padded name) and the smallest
// comment (time stamp, marker id, an empty text's count) are 8 bytes each.
constexpr std::uint64_t minEntryBytes = 8;

// Calls `visit` for every chunk header the reader would read; false when the
// bytes are no AIFF file.
bool walkChunks (const ByteView& view, const std::function<void (const AiffChunk&)>& visit)
{
    AiffChunkWalk walk (view);
    if (! walk.isAiff())
        return false;
    while (const auto chunk = walk.next())
        visit (*chunk);
    return true;
}

ChunkHidingStream::Hidden hiddenFromTheReader (const ByteView& view, const AiffChunk& chunk)
{
    // The reader walks a category chunk in steps that can read up to two
    // bytes past its end: hidden for good.
    if (view.tagAt (chunk.position, "cate"))
        return ChunkHidingStream::Hidden::always;
    for (const auto* name : { "MARK", "COMT", "INST", "basc" })
        if (view.tagAt (chunk.position, name))
            return ChunkHidingStream::Hidden::whileOpening;
    return ChunkHidingStream::Hidden::no;
}
} // namespace

std::optional<std::int64_t> aiffDataStart (const void* bytes, std::size_t size)
{
    const ByteView view (bytes, size);
    std::optional<std::int64_t> start;
    walkChunks (view,
                [&view, &start] (const AiffChunk& chunk)
                {
                    const auto body = chunk.position + chunkHeaderBytes;
                    if (! view.tagAt (chunk.position, "SSND"))
                        return;
                    // The reader reads the offset as a signed 32-bit number; a
                    // file cut before it holds no samples either way. A negative
                    // offset would have it take the header for samples.
                    const auto offset =
                        view.has (body, 4)
                            ? static_cast<std::int32_t> (static_cast<std::uint32_t> (view.bigEndian (body, 4)))
                            : 0;
                    start =
                        offset >= 0 ? std::optional<std::int64_t> (body + soundDataFieldBytes + offset) : std::nullopt;
                });
    return start;
}

bool aiffMetadataChunksFit (const void* bytes, std::size_t size)
{
    const ByteView view (bytes, size);
    bool fit = true;
    walkChunks (view,
                [&view, &fit] (const AiffChunk& chunk)
                {
                    const auto counted = view.tagAt (chunk.position, "MARK") || view.tagAt (chunk.position, "COMT");
                    const auto read =
                        counted || view.tagAt (chunk.position, "INST") || view.tagAt (chunk.position, "cate");
                    if (! read)
                        return;
                    const auto body = chunk.position + chunkHeaderBytes;
                    const auto available = view.length() - static_cast<std::uint64_t> (body);
                    if (chunk.length > maxAiffMetadataChunkBytes || chunk.length > available)
                        fit = false;
                    else if (counted && (chunk.length < countFieldBytes ||
                                         view.bigEndian (body, 2) * minEntryBytes > chunk.length - countFieldBytes))
                        fit = false;
                });
    return fit;
}

AiffChunkWalk::AiffChunkWalk (const ByteView& bytes) : view (bytes)
{
    if (! view.has (0, formHeaderBytes) || ! view.tagAt (0, "FORM") ||
        ! (view.tagAt (8, "AIFF") || view.tagAt (8, "AIFC")))
        return;
    // The reader takes the form's length as a signed 32-bit number.
    const auto formLength = static_cast<std::int32_t> (static_cast<std::uint32_t> (view.bigEndian (4, 4)));
    end = chunkHeaderBytes + static_cast<std::int64_t> (formLength);
    position = formHeaderBytes;
    aiff = true;
}

std::optional<AiffChunk> AiffChunkWalk::next()
{
    if (! aiff || finished || position >= end || ! view.has (position, chunkHeaderBytes))
        return std::nullopt;
    const AiffChunk chunk { position, view.bigEndian (position + 4, 4) };
    // Lengths come from the file: one past its end finishes the walk.
    if (chunk.length > view.length())
    {
        finished = true;
    }
    else
    {
        const auto chunkEnd = position + chunkHeaderBytes + static_cast<std::int64_t> (chunk.length);
        position = chunkEnd + (chunkEnd & 1);
    }
    return chunk;
}

ChunkHidingStream* createAiffInputStream (const juce::MemoryBlock& bytes)
{
    return streamHidingChunks<AiffChunkWalk> (bytes, hiddenFromTheReader, "CATE");
}

} // namespace quorelle
