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

struct Chunk
{
    std::int64_t position; // of its header
    std::uint64_t length;  // as claimed
};

// The bytes of an AIFF file with the chunks at the given positions renamed: the
// reader skips a chunk whose name it does not know.
class RenamedChunksInputStream final : public juce::MemoryInputStream
{
public:
    RenamedChunksInputStream (const juce::MemoryBlock& bytes, std::vector<std::int64_t> chunkPositions)
        : juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false), positions (std::move (chunkPositions))
    {
    }

    int read (void* destination, int maxBytes) override
    {
        const auto start = getPosition();
        const auto got = juce::MemoryInputStream::read (destination, maxBytes);
        for (const auto chunk : positions)
            for (int i = 0; i < 4; ++i)
                if (chunk + i >= start && chunk + i < start + got)
                    static_cast<char*> (destination)[chunk + i - start] = unknownName[i];
        return got;
    }

private:
    static constexpr char unknownName[] = "CATE";
    std::vector<std::int64_t> positions;
};

// Calls `visit` for every chunk header the reader would read; false when the
// bytes are no AIFF file.
bool walkChunks (const ByteView& view, const std::function<void (const Chunk&)>& visit)
{
    if (! view.has (0, formHeaderBytes) || ! view.tagAt (0, "FORM") ||
        ! (view.tagAt (8, "AIFF") || view.tagAt (8, "AIFC")))
        return false;

    // The reader takes the form's length as a signed 32-bit number.
    const auto formLength = static_cast<std::int32_t> (static_cast<std::uint32_t> (view.bigEndian (4, 4)));
    const auto end = chunkHeaderBytes + static_cast<std::int64_t> (formLength);
    std::int64_t position = formHeaderBytes;
    while (position < end && view.has (position, chunkHeaderBytes))
    {
        const Chunk chunk { position, view.bigEndian (position + 4, 4) };
        visit (chunk);
        // Lengths come from the file: one past its end finishes the walk.
        if (chunk.length > view.length())
            break;
        const auto chunkEnd = position + chunkHeaderBytes + static_cast<std::int64_t> (chunk.length);
        position = chunkEnd + (chunkEnd & 1);
    }
    return true;
}
} // namespace

std::optional<std::int64_t> aiffDataStart (const void* bytes, std::size_t size)
{
    const ByteView view (bytes, size);
    std::optional<std::int64_t> start;
    walkChunks (view,
                [&view, &start] (const Chunk& chunk)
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
                [&view, &fit] (const Chunk& chunk)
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

std::vector<std::int64_t> aiffCategoryChunks (const void* bytes, std::size_t size)
{
    const ByteView view (bytes, size);
    std::vector<std::int64_t> positions;
    walkChunks (view,
                [&view, &positions] (const Chunk& chunk)
                {
                    if (view.tagAt (chunk.position, "cate"))
                        positions.push_back (chunk.position);
                });
    return positions;
}

juce::InputStream* createAiffInputStream (const juce::MemoryBlock& bytes)
{
    auto categories = aiffCategoryChunks (bytes.getData(), bytes.getSize());
    if (categories.empty())
        return new juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false);
    return new RenamedChunksInputStream (bytes, std::move (categories));
}

} // namespace quorelle
