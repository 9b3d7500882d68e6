/*
 * Renames the four-byte names of chosen chunk headers in each read, following a restartable walk
 * over the chunk positions. Every read passes through hideChunks, which also moves a floor up
 * behind the reader, and a read starting below that floor starts the walk again from the first
 * chunk.
 */
#include "engine/import/ChunkHidingStream.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr std::int64_t nameBytes = 4;
}

ChunkHidingStream::ChunkHidingStream (const juce::MemoryBlock& bytes, std::function<Walk()> startWalk,
                                      const char* skippedName)
    : juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false), makeWalk (std::move (startWalk)),
      name (skippedName)
{
    restartWalk();
}

void ChunkHidingStream::restartWalk()
{
    walk = makeWalk();
    current = walk();
    floor = 0;
}

int ChunkHidingStream::read (void* destination, int maxBytes)
{
    const auto start = getPosition();
    const auto got = juce::MemoryInputStream::read (destination, maxBytes);
    if (got > 0)
        hideChunks (static_cast<char*> (destination), start, start + got);
    return got;
}

void ChunkHidingStream::hideChunks (char* destination, std::int64_t start, std::int64_t end)
{
    if (start < floor)
        restartWalk(); // a jump back further than a reader's own
    // Scanning a copy leaves `current` where it is, so chunks ahead of the floor are met again by
    // later reads.
    auto ahead = walk;
    for (auto chunk = current; chunk && chunk->position < end; chunk = ahead())
    {
        const auto hidden = chunk->hidden == Hidden::always || (hiding && chunk->hidden == Hidden::whileOpening);
        if (! hidden || chunk->position + nameBytes <= start)
            continue;
        // Only the part of the name inside this read is overwritten. For example, a chunk at 10
        // and a read of 12 to 20 get name[2] and name[3] at bytes 12 and 13.
        for (auto i = std::max (chunk->position, start); i < std::min (chunk->position + nameBytes, end); ++i)
            destination[i - start] = name[i - chunk->position];
    }

    // The floor stays backtrackBytes behind the furthest read start, so a reader's own short jumps
    // back never restart the walk.
    floor = std::max (floor, start - backtrackBytes);
    while (current && current->position + nameBytes <= floor)
        current = walk();
}

} // namespace quorelle
