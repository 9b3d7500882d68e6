#include "engine/support/SourceFile.h"

#include "engine/support/LargeBuffers.h"
#include "engine/support/Sha256.h"

#include <algorithm>
#include <array>

namespace quorelle
{
namespace
{
// Large enough that the per-call overhead vanishes, small enough that a cancel
// is seen within a millisecond or two (a cold read or a hash of one mebibyte).
constexpr std::size_t chunkBytes = std::size_t { 1 } << 20;
constexpr std::size_t chunksInLargestFile = static_cast<std::size_t> (maxSourceBytes) / chunkBytes;

// Fills as much of `destination` as the stream can give: a plain read() may
// return fewer bytes without the stream having ended.
std::int64_t readFully (juce::InputStream& stream, char* destination, std::int64_t bytesToRead)
{
    std::int64_t total = 0;
    while (total < bytesToRead)
    {
        const auto wanted = static_cast<int> (std::min<std::int64_t> (bytesToRead - total, 1 << 30));
        const auto got = stream.read (destination + total, wanted);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

// Throws "Cannot open source." unless the stream read cleanly to the length it
// reported at the start and has nothing more to give.
void requireWholeFileRead (juce::FileInputStream& stream, std::int64_t expected, std::int64_t got)
{
    char extra = 0;
    require (stream.getStatus().wasOk() && got == expected && stream.read (&extra, 1) == 0 &&
                 stream.getStatus().wasOk(),
             cannotOpenSourceMessage);
}

// Reads the whole file into `bytes`, chunk by chunk, handing each chunk to
// `took` as it arrives. The caller owns the memory, so that whatever `took`
// hands the chunks to can be made to outlive it on every way out.
template <typename TookChunk>
void readWhole (const juce::File& file, const CancelTest& isCancelled, juce::MemoryBlock& bytes, TookChunk&& took)
{
    juce::FileInputStream stream (file);
    require (stream.openedOk(), cannotOpenSourceMessage);

    const auto expected = stream.getTotalLength();
    require (expected >= 0 && expected <= maxSourceBytes, cannotOpenSourceMessage);

    bytes.setSize (static_cast<std::size_t> (expected), false);
    preferHugePages (bytes.getData(), bytes.getSize());
    auto* destination = static_cast<char*> (bytes.getData());
    std::int64_t got = 0;
    while (got < expected)
    {
        throwIfCancelled (isCancelled);
        const auto wanted = std::min<std::int64_t> (expected - got, static_cast<std::int64_t> (chunkBytes));
        const auto read = readFully (stream, destination + got, wanted);
        took (destination + got, static_cast<std::size_t> (read));
        got += read;
        if (read < wanted)
            break;
    }

    // One more byte would mean the file grew while it was read.
    requireWholeFileRead (stream, expected, got);
}
} // namespace

juce::MemoryBlock readSourceFile (const juce::File& file, const CancelTest& isCancelled)
{
    juce::MemoryBlock bytes;
    readWhole (file, isCancelled, bytes, [] (const char*, std::size_t) {});
    return bytes;
}

SourceFileHashing::SourceFileHashing (const juce::File& file, const CancelTest& isCancelled,
                                      const PipelinedSha256Seams& seams)
    : sha (seams, chunksInLargestFile)
{
    // Every chunk of the file may queue: they all stay in `data`, so the
    // reading never waits for the hashing. When the read throws (a cancel, a
    // file that changed), `sha` stops its helper, which may still be hashing
    // queued chunks, before `data` is freed.
    readWhole (file, isCancelled, data, [this] (const char* chunk, std::size_t size) { sha.add (chunk, size); });
}

const juce::String& SourceFileHashing::hash()
{
    if (! hashed)
    {
        digest = sha.hexDigest();
        hashed = true;
    }
    return digest;
}

juce::MemoryBlock SourceFileHashing::takeBytes()
{
    hash();
    // swapWith, not a move: JUCE's move leaves the size behind.
    juce::MemoryBlock taken;
    taken.swapWith (data);
    return taken;
}

void SourceFileHashing::releaseBytes()
{
    hash();
    data.reset();
}

HashedSourceFile readAndHashSourceFile (const juce::File& file, const CancelTest& isCancelled,
                                        const PipelinedSha256Seams& seams)
{
    SourceFileHashing read (file, isCancelled, seams);
    HashedSourceFile result;
    result.hash = read.hash();
    result.bytes = read.takeBytes();
    return result;
}

juce::String contentHash (const void* data, std::size_t size, const CancelTest& isCancelled)
{
    Sha256 sha;
    const auto* bytes = static_cast<const char*> (data);
    for (std::size_t done = 0; done < size;)
    {
        throwIfCancelled (isCancelled);
        const auto count = std::min (size - done, chunkBytes);
        sha.add (bytes + done, count);
        done += count;
    }
    return sha.hexDigest();
}

juce::String contentHash (const juce::MemoryBlock& bytes, const CancelTest& isCancelled)
{
    return contentHash (bytes.getData(), bytes.getSize(), isCancelled);
}

juce::String contentHash (const juce::File& file, const CancelTest& isCancelled)
{
    juce::FileInputStream stream (file);
    require (stream.openedOk(), cannotOpenSourceMessage);

    const auto expected = stream.getTotalLength();
    require (expected >= 0, cannotOpenSourceMessage);

    // A ring of buffers: one is read while the queued ones are hashed. They
    // come before the hasher, which may read them until it has stopped.
    constexpr std::int64_t streamChunkBytes = 1 << 20;
    std::array<juce::HeapBlock<char>, PipelinedSha256::maxChunksWaiting + 1> buffers;
    for (auto& buffer : buffers)
        buffer.malloc (static_cast<std::size_t> (streamChunkBytes));
    PipelinedSha256 sha;
    std::int64_t got = 0;
    for (std::size_t index = 0; got < expected; index = (index + 1) % buffers.size())
    {
        throwIfCancelled (isCancelled);
        const auto wanted = std::min<std::int64_t> (expected - got, streamChunkBytes);
        auto* buffer = buffers[index].get();
        const auto read = readFully (stream, buffer, wanted);
        sha.add (buffer, static_cast<std::size_t> (read));
        got += read;
        if (read < wanted)
            break;
    }

    requireWholeFileRead (stream, expected, got);
    return sha.hexDigest();
}

} // namespace quorelle
