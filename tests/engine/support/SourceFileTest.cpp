#include "engine/support/SourceFile.h"
#include "support/ScratchFolder.h"

#include "support/FailureText.h"
#include "support/Gate.h"
#include "support/HeldHashingHelper.h"
#include "support/InChildProcess.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace quorelle
{
namespace
{
// The digest the system's own sha256sum gives for a file.
std::string sha256sumOf (const juce::File& file)
{
    const auto command = "sha256sum '" + file.getFullPathName().toStdString() + "'";
    std::string output;
    if (auto* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
            output += buffer;
        ::pclose (pipe);
    }
    return output.substr (0, output.find (' '));
}

test::Bytes pseudoRandomBytes (std::size_t size)
{
    std::mt19937_64 generator (7);
    test::Bytes bytes (size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t> (generator() >> 56);
    return bytes;
}

TEST (ContentHash, MatchesSha256sumAcrossBufferBoundaries)
{
    const test::ScratchFolder folder;
    // 200 KiB + 17 bytes: more than three 64 KiB buffers and a partial block.
    const auto file = folder.write ("take.wav", pseudoRandomBytes (200 * 1024 + 17));
    const auto expected = sha256sumOf (file);
    ASSERT_EQ (expected.size(), 64u);

    EXPECT_EQ (contentHash (file).toStdString(), expected);
    EXPECT_EQ (contentHash (readSourceFile (file)).toStdString(), expected);
}

TEST (ContentHash, IsTheLowerCaseHexOfTheBytesWhateverTheName)
{
    const test::ScratchFolder folder;
    const auto first = folder.write ("a.mid", juce::String ("abc"));
    const auto second = folder.write ("other name.midi", juce::String ("abc"));
    const juce::String abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

    EXPECT_EQ (contentHash (first), abcDigest);
    EXPECT_EQ (contentHash (second), abcDigest);
}

TEST (ReadSourceFile, ReturnsEveryByteOnce)
{
    const test::ScratchFolder folder;
    const auto bytes = pseudoRandomBytes (70000);
    const auto block = readSourceFile (folder.write ("song.mid", bytes));
    ASSERT_EQ (block.getSize(), bytes.size());
    EXPECT_EQ (std::memcmp (block.getData(), bytes.data(), bytes.size()), 0);
}

TEST (ReadSourceFile, RefusesWhatItCannotReadWhole)
{
    const test::ScratchFolder folder;
    const auto missing = folder.path().getChildFile ("missing.mid");
    EXPECT_EQ (test::failureText ([&] { readSourceFile (missing); }), "Cannot open source.");
    EXPECT_EQ (test::failureText ([&] { contentHash (missing); }), "Cannot open source.");

    // A file that delivers more bytes than its size says (as files under /proc
    // do) is refused instead of being hashed or parsed in part.
    const juce::File procFile ("/proc/self/status");
    ASSERT_TRUE (procFile.existsAsFile());
    EXPECT_EQ (test::failureText ([&] { readSourceFile (procFile); }), "Cannot open source.");
    EXPECT_EQ (test::failureText ([&] { contentHash (procFile); }), "Cannot open source.");
}
TEST (ContentHash, EqualsJucesSha256AtEverySizeAndChunkBoundary)
{
    EXPECT_EQ (contentHash (nullptr, 0), juce::SHA256 (nullptr, 0).toHexString());

    const test::ScratchFolder folder;
    for (const auto size : { std::size_t { 1 }, std::size_t { 63 }, std::size_t { 64 }, std::size_t { 65 },
                             std::size_t { 1000003 }, (std::size_t { 8 } << 20) + 1 })
    {
        SCOPED_TRACE (size);
        const auto bytes = pseudoRandomBytes (size);
        const auto expected = juce::SHA256 (bytes.data(), bytes.size()).toHexString();
        EXPECT_EQ (contentHash (bytes.data(), bytes.size()), expected);
        const auto file = folder.write ("bytes.bin", bytes);
        EXPECT_EQ (contentHash (file), expected);
        EXPECT_EQ (contentHash (readSourceFile (file)), expected);
        // Hashed on a helper thread as the chunks arrive: more chunks than
        // its queue holds at the largest size.
        const auto read = readAndHashSourceFile (file);
        EXPECT_EQ (read.hash, expected);
        ASSERT_EQ (read.bytes.getSize(), bytes.size());
        EXPECT_EQ (std::memcmp (read.bytes.getData(), bytes.data(), bytes.size()), 0);
    }
}

TEST (ContentHash, HashingAndReadingPollTheCancelTestPerChunk)
{
    const auto bytes = pseudoRandomBytes ((std::size_t { 1 } << 20) * 2 + 5); // three chunks
    for (const auto stopAt : { 1, 2, 3 })
    {
        int polls = 0;
        EXPECT_EQ (
            test::failureText ([&] { contentHash (bytes.data(), bytes.size(), [&] { return ++polls == stopAt; }); }),
            "Cancelled");
        EXPECT_EQ (polls, stopAt);
    }
    int polls = 0;
    EXPECT_NO_THROW (contentHash (bytes.data(), bytes.size(), [&polls] { return ++polls > 3; }));
    EXPECT_EQ (polls, 3);

    const test::ScratchFolder folder;
    const auto file = folder.write ("big.bin", bytes);
    polls = 0;
    EXPECT_EQ (test::failureText ([&] { readSourceFile (file, [&polls] { return ++polls == 2; }); }), "Cancelled");
    EXPECT_EQ (polls, 2);
    polls = 0;
    EXPECT_EQ (test::failureText ([&] { contentHash (file, [&polls] { return ++polls == 3; }); }), "Cancelled");
    EXPECT_EQ (polls, 3);

    // Reading and hashing together poll once per chunk, on the calling thread.
    for (const auto stopAt : { 1, 2, 3 })
    {
        polls = 0;
        EXPECT_EQ (test::failureText ([&] { readAndHashSourceFile (file, [&] { return ++polls == stopAt; }); }),
                   "Cancelled");
        EXPECT_EQ (polls, stopAt);
    }
    polls = 0;
    EXPECT_EQ (readAndHashSourceFile (file, [&polls] { return ++polls < 0; }).hash,
               contentHash (bytes.data(), bytes.size()));
    EXPECT_EQ (polls, 3);
}

TEST (ReadAndHashSourceFile, RefusesWhatItCannotReadWholeAndHashesAnEmptyFile)
{
    const test::ScratchFolder folder;
    EXPECT_EQ (test::failureText ([&] { readAndHashSourceFile (folder.path().getChildFile ("missing.wav")); }),
               "Cannot open source.");
    EXPECT_EQ (test::failureText ([&] { readAndHashSourceFile (juce::File ("/proc/self/status")); }),
               "Cannot open source.");
    const auto empty = folder.path().getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    EXPECT_EQ (readAndHashSourceFile (empty).hash, juce::SHA256 (nullptr, 0).toHexString());
}

// The reading is never held back by the hashing: the whole file is in memory
// anyway, so the hash may finish while the caller already works on the bytes.
// Here the helper is held inside its first chunk until the reading is done.
TEST (SourceFileHashing, ReadsTheWholeFileWhileTheHashingHelperIsHeld)
{
    const test::ScratchFolder folder;
    const auto bytes = pseudoRandomBytes ((std::size_t { 8 } << 20) + 5); // nine chunks
    const auto file = folder.write ("long.wav", bytes);

    test::Gate readDone;
    constexpr auto patience = std::chrono::seconds (30);
    std::atomic<int> chunks { 0 };
    std::string seen; // written by the helper, read once it has stopped
    PipelinedSha256Seams seams;
    seams.beforeHashingChunk = [&] (const void*, std::size_t)
    {
        if (chunks++ == 0)
            seen = readDone.waitFor (patience) ? "the read ended while the helper held its first chunk"
                                               : "the read waited for the hashing";
    };
    SourceFileHashing read (file, {}, seams);
    readDone.open();
    ASSERT_EQ (read.bytes().getSize(), bytes.size());
    EXPECT_EQ (std::memcmp (read.bytes().getData(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ (read.hash(), contentHash (bytes.data(), bytes.size()));
    EXPECT_EQ (seen, "the read ended while the helper held its first chunk");
    EXPECT_EQ (chunks.load(), 9);

    const auto taken = read.takeBytes();
    EXPECT_EQ (taken.getSize(), bytes.size());
    EXPECT_EQ (read.bytes().getSize(), 0u);
}

// A read that throws while the hashing helper still holds a queued chunk: the
// cancel comes once the helper is inside its first chunk, where it is held
// until the caller stops it (which the caller does only after the throw), and
// then reads the chunk. The file is large enough (48 MiB) that freeing its
// block unmaps it, so a read after the free crashes, and AddressSanitizer
// reports the hook's own read. In a child process, so that a crash fails this
// test alone.
TEST (ReadAndHashSourceFile, KeepsTheBytesUntilTheHashingHelperHasStoppedWhenTheReadThrows)
{
    const test::ScratchFolder folder;
    const auto bytes = pseudoRandomBytes (std::size_t { 48 } << 20);
    const auto file = folder.write ("long.wav", bytes);

    const auto outcome = test::runInChildProcess (
        [&]
        {
            test::HeldHashingHelper held (bytes.data());
            // Two chunks handed to the helper, then the cancel.
            int polls = 0;
            const auto failure = test::failureText (
                [&]
                {
                    readAndHashSourceFile (
                        file, [&] { return ++polls == 3 && held.waitUntilHolding(); }, held.seams);
                });
            return failure + ", " + held.verdict();
        });
    EXPECT_EQ (outcome.describe(), "exited normally: Cancelled, first chunk intact");
}
} // namespace
} // namespace quorelle
