#include "engine/import/ChunkHidingStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorelle
{
namespace
{
using Hidden = ChunkHidingStream::Hidden;

constexpr int chunkCount = 3000;
constexpr std::int64_t chunkBytes = 12;

Hidden hiddenOf (int chunk)
{
    return chunk % 5 == 0 ? Hidden::always : chunk % 3 == 0 ? Hidden::whileOpening : Hidden::no;
}

// Chunks of twelve bytes: a name of four letters and eight bytes of body.
juce::MemoryBlock chunkBytesOfFile()
{
    juce::MemoryBlock bytes;
    for (int i = 0; i < chunkCount; ++i)
        bytes.append ((std::string ("name") + std::string (8, static_cast<char> ('a' + i % 26))).data(), chunkBytes);
    return bytes;
}

// What a read of the bytes should give: the names of hidden chunks replaced.
std::string expected (const juce::MemoryBlock& bytes, bool opened)
{
    std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    for (int i = 0; i < chunkCount; ++i)
        if (hiddenOf (i) == Hidden::always || (! opened && hiddenOf (i) == Hidden::whileOpening))
            text.replace (static_cast<std::size_t> (i * chunkBytes), 4, "SKIP");
    return text;
}

struct Walks
{
    int steps = 0;
    int started = 0;
};

ChunkHidingStream hidingStream (const juce::MemoryBlock& bytes, Walks& walks)
{
    return ChunkHidingStream (
        bytes,
        [&walks]
        {
            ++walks.started;
            return [&walks, next = 0]() mutable -> std::optional<ChunkHidingStream::Chunk>
            {
                ++walks.steps;
                if (next == chunkCount)
                    return std::nullopt;
                const auto chunk = next++;
                return ChunkHidingStream::Chunk { chunk * chunkBytes, hiddenOf (chunk) };
            };
        },
        "SKIP");
}

std::string readAt (ChunkHidingStream& stream, std::int64_t position, int bytes)
{
    std::string text (static_cast<std::size_t> (bytes), '\0');
    stream.setPosition (position);
    text.resize (static_cast<std::size_t> (stream.read (text.data(), bytes)));
    return text;
}

// A reader's walk over the headers (a name, a length, a few fields read past
// a short chunk and a step back to its end) sees every hidden name renamed,
// and the renaming walks each chunk a bounded number of times. A step back
// further than a reader's own starts the walk again.
TEST (ChunkHidingStream, ReadsThatWalkTheChunksSeeTheHiddenNamesRenamedInTimeLinearInTheChunks)
{
    const auto bytes = chunkBytesOfFile();
    const auto want = expected (bytes, false);
    Walks walks;
    auto stream = hidingStream (bytes, walks);
    for (std::int64_t chunk = 0; chunk < chunkCount; ++chunk)
    {
        const auto at = chunk * chunkBytes;
        ASSERT_EQ (readAt (stream, at, 4), want.substr (static_cast<std::size_t> (at), 4)) << chunk;
        ASSERT_EQ (readAt (stream, at + 4, 30), want.substr (static_cast<std::size_t> (at + 4), 30)) << chunk;
    }
    EXPECT_EQ (walks.started, 1);
    // Each read walks the chunks it covers and those of the step back it
    // allows, a handful; walking every chunk at each read would be thousands.
    EXPECT_LE (walks.steps, 20 * chunkCount);
}

// Reads of any size at any place, before and after the reader has opened.
TEST (ChunkHidingStream, AnyReadGetsTheBytesWithTheNamesHiddenAtThatStage)
{
    const auto bytes = chunkBytesOfFile();
    Walks walks;
    auto stream = hidingStream (bytes, walks);
    std::mt19937_64 random (7);
    for (const auto opened : { false, true })
    {
        if (opened)
            stream.readerHasOpened();
        const auto want = expected (bytes, opened);
        for (int i = 0; i < 500; ++i)
        {
            const auto at = static_cast<std::int64_t> (random() % bytes.getSize());
            const auto size = static_cast<int> (random() % 200) + 1;
            ASSERT_EQ (readAt (stream, at, size),
                       want.substr (static_cast<std::size_t> (at), static_cast<std::size_t> (size)))
                << at << " " << size;
        }
        EXPECT_EQ (readAt (stream, 0, static_cast<int> (bytes.getSize())), want);
    }
    EXPECT_GT (walks.started, 1);
}
} // namespace
} // namespace quorelle
