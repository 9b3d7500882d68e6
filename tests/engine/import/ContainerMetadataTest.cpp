/*
 * Checks that FFmpeg-backed decoding refuses files whose container metadata holds more items than
 * maxFfmpegMetadataItems, or a tag frame that inflates when decompressed, before FFmpeg takes any
 * byte of them. It also checks that files with ordinary tags decode as they do without them. The
 * first test builds each hostile file from a committed AAC or WMA fixture and wraps it in a
 * counting stream. It expects the FFmpeg format to return no reader with nothing taken from the
 * stream, and decodeAudio to fail with the unsupported-audio message. The second test decodes each
 * tagged file and its plain fixture and compares duration, energy and mono exactly.
 */
#include "engine/import/AudioDecoding.h"
#include "engine/import/FfmpegAudioFormat.h"
#include "engine/import/MetadataItemCount.h"
#include "support/AudioFixtures.h"
#include "support/CountingStream.h"
#include "support/FailureText.h"
#include "support/MetadataFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorelle
{
namespace
{
using test::Bytes;
using test::CountingStream;
using test::joined;

// The committed fixtures are the audio that each case wraps its tags or descriptors around.
Bytes committed (const char* name)
{
    return test::readBytes (test::committedAudioFixture (name));
}

// The bytes are built by a function, so a case's file is made only when the loop reaches it.
struct MetadataCase
{
    const char* what;
    const char* fileName;
    std::function<Bytes()> bytes;
};

// FFmpeg would add every one of these items to a dictionary it searches from
// the start for each new key, taking seconds to minutes inside its opening
// where no cancel reaches (and a compressed frame would inflate into memory
// of the size it claims). Counted beforehand, such a file is refused as
// unreadable without FFmpeg taking a byte of it.
TEST (ContainerMetadata, FilesOfTensOfThousandsOfMetadataItemsAreRefusedBeforeFfmpegReadsThem)
{
    // This is the smallest count that must be refused. With a limit of 1000, for example, a single
    // tag of 1001 user texts is refused.
    const auto overLimit = static_cast<int> (maxFfmpegMetadataItems) + 1;
    const std::vector<MetadataCase> cases {
        { "WMA of 30,000 distinct descriptors", "a.wma",
          [] { return test::wmaWithDescriptors (committed ("tone.wma"), test::distinctAsfDescriptors (30000)); } },
        { "raw AAC behind an ID3v2 tag of 40,000 user texts", "a.aac",
          [] {
              return joined ({ test::id3v2Tag (test::userTextFrames (40000)), committed ("tone.aac") });
          } },
        { "raw AAC behind a tag of one user text past the limit", "a.aac",
          [=] {
              return joined ({ test::id3v2Tag (test::userTextFrames (overLimit)), committed ("tone.aac") });
          } },
        { "raw AAC behind two tags that are past the limit together", "a.aac",
          [=]
          {
              // Each tag alone stays within the limit, so the refusal shows that counts add up
              // across tags. With a limit of 1000, overLimit is 1001, each tag holds 501 items,
              // and the two together hold 1002.
              const auto half = test::id3v2Tag (test::userTextFrames (overLimit / 2 + 1));
              return joined ({ half, half, committed ("tone.aac") });
          } },
        { "raw AAC with a tag of 5,000 user texts between its frames", "a.aac",
          [] {
              return test::adtsWithTagBetweenFrames (committed ("tone.aac"),
                                                     test::id3v2Tag (test::userTextFrames (5000)));
          } },
        { "raw AAC ending in an APE tag of 5,000 items", "a.aac",
          [] {
              return joined ({ committed ("tone.aac"), test::apeTag (5000) });
          } },
        { "WMA whose descriptor named ID3 holds a tag of 3,000 user texts", "a.wma",
          []
          {
              const auto tag = test::id3v2Tag (test::userTextFrames (3000));
              return test::wmaWithDescriptors (committed ("tone.wma"), { { "ID3", tag } }, true);
          } },
        { "raw AAC behind a tag whose compressed frame inflates to 8 MB", "a.aac",
          [] {
              return joined ({ test::id3v2Tag ({ test::compressedTextFrame (8 << 20) }), committed ("tone.aac") });
          } },
        { "raw AAC behind a tag whose first frame's size has its top bit set", "a.aac",
          []
          {
              auto frames = test::userTextFrames (3000);
              frames.insert (frames.begin(), test::textFrame ("TIT2", "first"));
              auto tag = test::id3v2Tag (frames);
              // The ID3v2 header is ten bytes and the first frame's four-byte ID follows it, so
              // byte 14 is the top byte of that frame's size.
              tag[14] |= 0x80; // FFmpeg reads the size as synchsafe all the same
              return joined ({ tag, committed ("tone.aac") });
          } },
        { "WMA hiding a descriptor named ID3 in an aspect ratio's value", "a.wma",
          []
          {
              return test::wmaWithId3InAspectRatio (committed ("tone.wma"),
                                                    test::id3v2Tag (test::userTextFrames (3000)), false);
          } },
        { "WMA hiding a metadata record named ID3 in an aspect ratio's value", "a.wma",
          []
          {
              return test::wmaWithId3InAspectRatio (committed ("tone.wma"),
                                                    test::id3v2Tag (test::userTextFrames (3000)), true);
          } },
        { "WMA of 3,000 descriptors after an extended stream properties object with a negative extension length",
          "a.wma",
          []
          {
              return test::wmaWithDescriptorsAfterNegativeExtension (committed ("tone.wma"),
                                                                     test::distinctAsfDescriptors (3000));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = c.bytes();
        const juce::MemoryBlock block (bytes.data(), bytes.size());
        CountingStream stream (block);
        FfmpegAudioFormat format ("FFmpeg", { ".wma", ".aac" });
        // The false tells JUCE not to delete the stream if opening fails, since the stream lives
        // on this stack frame.
        EXPECT_EQ (format.createReaderFor (&stream, false), nullptr);
        // With nothing taken, the refusal comes from counting done before FFmpeg is handed the
        // stream.
        EXPECT_EQ (stream.taken, 0);
        // The same file, decoded through its name, must end in the unsupported-audio message
        // rather than in a long opening.
        EXPECT_EQ (
            test::failureText ([&] { decodeAudio (juce::File ("/nowhere/").getChildFile (c.fileName), block, {}); }),
            unsupportedAudioMessage);
    }
}

// The tags real files carry, up to the limit itself, leave the audio as it is
// without them.
TEST (ContainerMetadata, FilesWithTheTagsRealFilesCarryDecodeAsTheyDoWithoutThem)
{
    const auto aac = committed ("tone.aac");
    const auto wma = committed ("tone.wma");
    const auto ordinaryTag = test::id3v2Tag (test::ordinaryId3v2Frames(), 2048);
    // Exactly at the limit is still accepted, which pairs with overLimit in the test above to pin
    // the boundary.
    const auto atLimit = static_cast<int> (maxFfmpegMetadataItems);
    struct Case
    {
        const char* what;
        const char* fileName;
        Bytes bytes;
        // The same fixture without its tags, decoded as the reference.
        const Bytes& plain;
    };
    const std::vector<Case> cases {
        { "raw AAC behind an ordinary tag, ending in an APE tag", "a.aac",
          joined ({ ordinaryTag, aac, test::apeTag (12) }), aac },
        { "raw AAC with an ordinary tag between its frames", "a.aac", test::adtsWithTagBetweenFrames (aac, ordinaryTag),
          aac },
        { "raw AAC behind a tag of as many user texts as the limit", "a.aac",
          joined ({ test::id3v2Tag (test::userTextFrames (atLimit)), aac }), aac },
        { "WMA with ordinary descriptors", "a.wma", test::wmaWithDescriptors (wma, test::ordinaryAsfDescriptors()),
          wma },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = juce::File ("/nowhere/").getChildFile (c.fileName);
        const juce::MemoryBlock plainBlock (c.plain.data(), c.plain.size());
        const juce::MemoryBlock block (c.bytes.data(), c.bytes.size());
        // The comparisons are exact rather than near, because the tags should leave the decoded
        // samples unchanged.
        const auto expected = decodeAudio (file, plainBlock, {});
        const auto audio = decodeAudio (file, block, {});
        EXPECT_EQ (audio.durationSeconds, expected.durationSeconds);
        EXPECT_EQ (audio.energy, expected.energy);
        EXPECT_EQ (audio.mono, expected.mono);
    }
}
} // namespace
} // namespace quorelle
