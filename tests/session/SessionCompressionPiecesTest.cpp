// The compressed session is one standard gzip member joined from pieces deflated
// apart (the text before the sources, the sources, the text after them): zlib
// and the gunzip tool read it back to the session JSON line, a kept sources
// piece gives the very bytes of a fresh compression, and the bytes do not
// depend on how many threads deflated them.

#include "session/GzipCodec.h"
#include "session/SessionCompression.h"
#include "session/SourceJsonLine.h"
#include "support/ScratchFolder.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

SessionState audioSession (std::uint64_t seed, int frames)
{
    Random random (seed);
    SessionShape shape;
    shape.audioSources = 3;
    shape.featureFrames = frames;
    shape.fullFeatureFrames = true;
    return randomSession (random, shape);
}

std::string inflated (const juce::MemoryBlock& bytes)
{
    InflatedBytes text;
    EXPECT_EQ (gunzipLimited (bytes.getData(), bytes.getSize(), maxSessionJsonBytes, 0, text), GunzipResult::ok);
    return text.data ? std::string (text.data.get(), text.size) : std::string();
}

TEST (SessionCompressionPieces, ZlibAndGunzipReadOneMember)
{
    // Several deflate blocks of the sources piece, so that block edges are joined too.
    const auto state = audioSession (5, 2000);
    const auto compressed = compressSessionCounted (state);
    const auto json = writeSessionJsonText (state);
    ASSERT_GT (json.size(), 3 * deflateBlockBytes);
    EXPECT_EQ (compressed.jsonBytes, json.size());
    EXPECT_EQ (inflated (compressed.bytes), json);

    ScratchFolder folder;
    const auto file = folder.write ("session.gz", Bytes (static_cast<const std::uint8_t*> (compressed.bytes.getData()),
                                                         static_cast<const std::uint8_t*> (compressed.bytes.getData()) +
                                                             compressed.bytes.getSize()));
    juce::ChildProcess gunzip;
    ASSERT_TRUE (gunzip.start (juce::StringArray { "gunzip", "--stdout", file.getFullPathName() }));
    juce::MemoryBlock output;
    char buffer[65536];
    for (;;)
    {
        const auto read = gunzip.readProcessOutput (buffer, sizeof (buffer));
        if (read <= 0)
            break;
        output.append (buffer, static_cast<size_t> (read));
    }
    ASSERT_TRUE (gunzip.waitForProcessToFinish (60000));
    EXPECT_EQ (gunzip.getExitCode(), 0u);
    EXPECT_TRUE (std::string (static_cast<const char*> (output.getData()), output.getSize()) == json);
}

TEST (SessionCompressionPieces, AKeptSourcesPieceGivesTheBytesOfAFreshCompression)
{
    auto state = audioSession (6, 600);
    std::shared_ptr<const DeflatedPiece> sources;
    const auto first = compressSessionCounted (state, {}, &sources);
    ASSERT_NE (sources, nullptr);
    EXPECT_EQ (first.bytes, compressSession (state));

    // What a mute changes: the result, not the sources.
    state.composition.roles[0].muted = ! state.composition.roles[0].muted;
    const auto kept = sources;
    const auto again = compressSessionCounted (state, {}, &sources);
    EXPECT_EQ (sources, kept);
    EXPECT_EQ (again.bytes, compressSession (state));
    EXPECT_NE (again.bytes, first.bytes);
}

TEST (SessionCompressionPieces, BytesDoNotDependOnTheThreads)
{
    const auto json = writeSessionJsonText (audioSession (7, 3000));
    ASSERT_GT (json.size(), 4 * deflateBlockBytes);
    DeflatedPiece alone;
    DeflatedPiece shared;
    ASSERT_TRUE (deflatePiece (json.data(), json.size(), 5, true, {}, alone, 1));
    ASSERT_TRUE (deflatePiece (json.data(), json.size(), 5, true, {}, shared, 0));
    EXPECT_EQ (alone.bytes, shared.bytes);
    EXPECT_EQ (alone.crc, shared.crc);

    juce::MemoryBlock member;
    joinGzipMember ({ &alone }, member);
    EXPECT_EQ (inflated (member), json);
}

TEST (SessionCompressionPieces, EmptyPiecesJoinToo)
{
    DeflatedPiece nothing;
    DeflatedPiece end;
    ASSERT_TRUE (deflatePiece ("", 0, 5, false, {}, nothing));
    ASSERT_TRUE (deflatePiece ("{}", 2, 5, true, {}, end));
    EXPECT_TRUE (nothing.bytes.empty());
    juce::MemoryBlock member;
    joinGzipMember ({ &nothing, &end, &nothing }, member);
    EXPECT_EQ (inflated (member), "{}");
}

// The cancel comes from deflate's own polls: the test turns true only after the
// JSON writer's polls (counted on a run of its own) and the test between the
// writing and the deflating, on deflate's third poll.
TEST (SessionCompressionPieces, StopsInsideDeflateBlocksOnceCancelled)
{
    const auto state = audioSession (8, 3000);
    std::atomic<int> writerPolls { 0 };
    writeSourcesJsonLine (state.sources,
                          [&writerPolls]
                          {
                              ++writerPolls;
                              return false;
                          });
    const auto pollsBeforeDeflate = writerPolls.load() + 1;

    std::atomic<int> tests { 0 };
    const CancelTest cancelInsideDeflate = [&] { return ++tests > pollsBeforeDeflate + 2; };
    try
    {
        compressSessionCounted (state, cancelInsideDeflate);
        ADD_FAILURE() << "compressed";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ (error.what(), cancelledMessage);
    }
    // Each thread stops at its next poll, long before every block has been deflated.
    const auto deflatePolls = tests.load() - pollsBeforeDeflate;
    const auto blocks = (writeSessionJsonText (state).size() + deflateBlockBytes - 1) / deflateBlockBytes;
    EXPECT_GE (deflatePolls, 3);
    EXPECT_LT (static_cast<std::size_t> (deflatePolls), blocks);
}

} // namespace
