/*
 * Tests the support state on disk: a five-line text holding a version, firstSeen, nextDue,
 * lastSeen and dismissed, and the reading and writing of it inside a folder given as an open
 * descriptor. The parser accepts only plain decimal lines, each ending in LF, with at most 160
 * bytes in all. The file functions treat a missing file as never run and replace the file without
 * leaving a temporary. They refuse links, FIFOs, folders and malformed or oversized content.
 */
#include "release/SupportState.h"
#include "ReleaseTestSupport.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace miravolteks::release
{
namespace
{
using quorelle::test::ScratchFolder;

// Loads raw bytes so the line endings are compared exactly as written.
juce::String contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

// The exact bytes (juce::File::replaceWithText would turn LF into CR LF).
void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

TEST (SupportStateText, RoundTripsTheFiveLines)
{
    const SupportState state { 1700000000000, 1700604800000, 1700000000123, true };
    const auto text = formatSupportState (state);
    // Dismissed true is written as "1", and each line ends in a bare LF.
    EXPECT_EQ (text, "1\n1700000000000\n1700604800000\n1700000000123\n1\n");
    EXPECT_EQ (parseSupportState (text), state);
    // All three times may be equal.
    EXPECT_EQ (parseSupportState ("1\n5\n5\n5\n0\n"), (SupportState { 5, 5, 5, false }));
    // Leading zeros are accepted, and "-0" reads as 0, which is below firstSeen 5, so the text is
    // refused.
    EXPECT_EQ (parseSupportState ("1\n0005\n-0\n9223372036854775807\n0\n"), std::nullopt) << "nextDue below firstSeen";
    // INT64_MAX is accepted for nextDue and lastSeen.
    EXPECT_EQ (parseSupportState ("1\n0005\n9223372036854775807\n9223372036854775807\n0\n"),
               (SupportState { 5, INT64_MAX, INT64_MAX, false }));
}

TEST (SupportStateText, RefusesEverythingButTheFiveRuledLines)
{
    // Leading zeros pad three number lines to the limit: 2 + 35 + 40 + 81 + 2 = 160 bytes.
    const std::string maximal =
        "1\n" + std::string (33, '0') + "1\n" + std::string (38, '0') + "1\n" + std::string (79, '0') + "1\n0\n";
    ASSERT_EQ (maximal.size(), 160u);
    EXPECT_TRUE (parseSupportState (maximal)) << "160 bytes are allowed";

    const char* const refused[] = {
        "",                                  // empty
        "1\n5\n5\n5\n0\n7\n",                // a sixth line
        "1\n5\n5\n5\n0",                     // no final line feed
        "2\n5\n5\n5\n0\n",                   // version 2
        "1\n5\n5\n5\n2\n",                   // dismissed 2
        "1\n5\n5\n5\n-1\n",                  // dismissed -1
        "1\n0\n5\n5\n0\n",                   // firstSeen 0
        "1\n-5\n5\n5\n0\n",                  // firstSeen negative
        "1\n5\n4\n5\n0\n",                   // nextDue before firstSeen
        "1\n5\n5\n4\n0\n",                   // lastSeen before firstSeen
        "1\n+5\n5\n5\n0\n",                  // a plus sign
        "1\n 5\n5\n5\n0\n",                  // a blank
        "1\n5 \n5\n5\n0\n",                  // a trailing blank
        "1\n-\n5\n5\n0\n",                   // a sign without digits
        "1\n\n5\n5\n0\n",                    // an empty line
        "1\r\n5\r\n5\r\n5\r\n0\r\n",         // CR LF
        "1\n5\n9223372036854775808\n5\n0\n", // beyond 64 bits
        "1\n5\n5\n5\n0\n\n",                 // a blank line after the fifth
        "1\n5x\n5\n5\n0\n",                  // a letter
    };
    for (const char* text : refused)
        EXPECT_EQ (parseSupportState (text), std::nullopt) << juce::String (text).replace ("\n", "|");
    // One byte past the limit is refused.
    EXPECT_EQ (parseSupportState (maximal + "\n"), std::nullopt) << "161 bytes";
    // The explicit length passes the NUL byte that a C string would drop.
    EXPECT_EQ (parseSupportState (std::string_view ("1\n5\n5\n5\n0\n\0", 11)), std::nullopt) << "a NUL after";
}

TEST (SupportStateFile, AMissingFileMeansNeverRun)
{
    const ScratchFolder folder;
    SupportState state { 9, 9, 9, true };
    // Starting from non-default values shows that a missing file resets the state to its defaults
    // instead of leaving it as it was.
    EXPECT_TRUE (readSupportState (test::openFolder (folder.path()).get(), state));
    EXPECT_EQ (state, SupportState {});
}

TEST (SupportStateFile, WritesByReplacingTheFileAndReadsItBack)
{
    const ScratchFolder folder;
    const SupportState first { 100, 200, 150, false };
    ASSERT_TRUE (writeSupportState (test::openFolder (folder.path()).get(), first));
    const auto file = folder.path().getChildFile ("support-v1.txt");
    EXPECT_EQ (contentOf (file), juce::String ("1\n100\n200\n150\n0\n"));
    // Only the state file remains in the folder.
    EXPECT_EQ (file.getChildFile ("..").findChildFiles (juce::File::findFiles, false).size(), 1)
        << "no temporary file is left";

    const SupportState second { 100, 900, 800, true };
    ASSERT_TRUE (writeSupportState (test::openFolder (folder.path()).get(), second));
    SupportState read;
    ASSERT_TRUE (readSupportState (test::openFolder (folder.path()).get(), read));
    EXPECT_EQ (read, second);

    // Opening a missing folder gives an invalid descriptor, and the write fails.
    EXPECT_FALSE (writeSupportState (test::openFolder (folder.path().getChildFile ("missing")).get(), first));
}

TEST (SupportStateFile, RefusesOversizedMalformedAndNonRegularFiles)
{
    const ScratchFolder folder;
    const auto file = folder.path().getChildFile ("support-v1.txt");
    // A sixth line, a missing final LF, and 200 leading zeros that push the text past 160 bytes.
    for (const std::string& text : { std::string ("1\n5\n5\n5\n0\n7\n"), std::string ("1\n5\n5\n5\n0"),
                                     "1\n" + std::string (200, '0') + "5\n5\n5\n0\n" })
    {
        writeBytes (file, text);
        SupportState state;
        EXPECT_FALSE (readSupportState (test::openFolder (folder.path()).get(), state)) << text.size();
    }

    file.deleteFile();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    SupportState fromFifo;
    EXPECT_FALSE (readSupportState (test::openFolder (folder.path()).get(), fromFifo))
        << "a FIFO is refused at once, not waited on";

    file.deleteFile();
    ASSERT_TRUE (file.createDirectory());
    SupportState state;
    EXPECT_FALSE (readSupportState (test::openFolder (folder.path()).get(), state)) << "a folder in the file's place";
    // A folder at the file's name also makes the write fail, and the folder is left in place.
    EXPECT_FALSE (writeSupportState (test::openFolder (folder.path()).get(), SupportState { 1, 1, 1, false }));
    EXPECT_TRUE (file.isDirectory());
}

TEST (SupportStateFile, RefusesALinkAndWritesNothingThroughIt)
{
    const ScratchFolder folder;
    const auto target = folder.path().getChildFile ("elsewhere.txt");
    writeBytes (target, "1\n5\n5\n5\n0\n");
    const auto file = folder.path().getChildFile ("support-v1.txt");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    SupportState state;
    // Reading refuses the link although its target holds valid state; writing neither replaces the
    // link nor writes through it.
    EXPECT_FALSE (readSupportState (test::openFolder (folder.path()).get(), state));
    EXPECT_FALSE (writeSupportState (test::openFolder (folder.path()).get(), SupportState { 7, 7, 7, true }));
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (contentOf (target), juce::String ("1\n5\n5\n5\n0\n"));
}

} // namespace
} // namespace miravolteks::release
