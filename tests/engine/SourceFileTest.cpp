/*
 * Tests that contentHash returns the lower-case hex SHA-256 of a file's bytes, matching the
 * system's sha256sum whether it hashes the file or the block readSourceFile returned. It also
 * tests that both calls refuse a missing file, or one that yields more bytes than its size, with
 * "Cannot open source."
 */
#include "engine/SourceFile.h"
#include "support/ScratchFolder.h"

#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace quorelle
{
namespace
{
// The digest the system's own sha256sum gives for a file.
std::string sha256sumOf (const juce::File& file)
{
    // The path is single-quoted for the shell. If popen fails, output stays empty and the
    // 64-character check in the caller fails.
    const auto command = "sha256sum '" + file.getFullPathName().toStdString() + "'";
    std::string output;
    if (auto* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
            output += buffer;
        ::pclose (pipe);
    }
    // sha256sum prints the digest and then a space and the name, so the text up to the first space
    // is the digest.
    return output.substr (0, output.find (' '));
}

test::Bytes pseudoRandomBytes (std::size_t size)
{
    // The fixed seed gives the same bytes on every run; each byte is the top 8 bits of one 64-bit
    // draw.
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
    // The well-known SHA-256 digest of the three bytes abc, expected whatever the file is named.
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
    // memcmp compares every byte, so a repeated, dropped or reordered chunk fails here even when
    // the size matches.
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
} // namespace
} // namespace quorelle
