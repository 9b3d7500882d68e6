#pragma once

#include "engine/import/ChunkBytes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorelle
{

// The bytes of a file made of chunks (WAV's RIFF, AIFF's IFF) as one of JUCE's
// readers is to be given them: the chunks picked to be hidden are under the
// name of one it skips, while the reader opens or for good. Where the chunks
// start and end stays as it was, so the reader walks the same chunks. Once it
// has opened (`readerHasOpened`), its reads of the samples get the bytes as
// they are but for the chunks hidden for good. The renaming follows the
// reader's walk over the chunk headers as its reads go, so it keeps nothing per
// chunk, and a read costs what the headers it covers cost: a file of a million
// chunks is read in time linear in its size.
class ChunkHidingStream final : public juce::MemoryInputStream
{
public:
    enum class Hidden
    {
        no,
        whileOpening,
        always
    };

    struct Chunk
    {
        std::int64_t position; // of its header, whose first four bytes are its name
        Hidden hidden;
    };

    // Gives the chunk headers the reader would read, one per call in the order
    // it reads them, and nothing once they are all given. A copy goes on from
    // where the original stands.
    using Walk = std::function<std::optional<Chunk>()>;

    ChunkHidingStream (const juce::MemoryBlock& bytes, std::function<Walk()> startWalk, const char* skippedName);

    int read (void* destination, int maxBytes) override;

    void readerHasOpened() noexcept { hiding = false; }

    // How far behind its furthest read the reader may go back without the walk
    // starting again from the first chunk: past a chunk shorter than the
    // fields it reads, a reader reads on into what follows, then goes back.
    static constexpr std::int64_t backtrackBytes = 64;

private:
    void hideChunks (char* destination, std::int64_t start, std::int64_t end);
    void restartWalk();

    std::function<Walk()> makeWalk;
    const char* name;
    Walk walk;
    std::optional<Chunk> current; // the first chunk whose name is not yet behind the floor
    std::int64_t floor = 0;
    bool hiding = true;
};

// The stream of a file whose chunks `ChunkWalk` (constructed from the bytes,
// its `next()` giving each chunk's position) walks as the reader does, hiding
// under `skippedName` those for which `hiddenOf (bytes, chunk)` says so.
template <typename ChunkWalk, typename HiddenOf>
ChunkHidingStream* streamHidingChunks (const juce::MemoryBlock& bytes, HiddenOf hiddenOf, const char* skippedName)
{
    const ByteView view (bytes.getData(), bytes.getSize());
    return new ChunkHidingStream (
        bytes,
        [view, hiddenOf]
        {
            return [view, hiddenOf, walk = ChunkWalk (view)]() mutable -> std::optional<ChunkHidingStream::Chunk>
            {
                const auto chunk = walk.next();
                if (! chunk)
                    return std::nullopt;
                return ChunkHidingStream::Chunk { chunk->position, hiddenOf (view, *chunk) };
            };
        },
        skippedName);
}

} // namespace quorelle
