#include "engine/import/AudioDecoding.h"
#include "engine/import/FfmpegAudioFormat.h"
#include "support/AudioFixtures.h"
#include "support/CountingStream.h"
#include "support/EmptyAacFrames.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorelle
{
namespace
{
using test::Bytes;
using test::CountingStream;

constexpr std::size_t craftedBytes = 10'000'000;
// What the decoding may take of such a file: its index, the real frames, a
// second of frames without samples and FFmpeg's read-ahead, against the
// 10 MB that decoding every frame takes.
constexpr juce::int64 maxBytesTaken = 1 << 20;

const Bytes& tone()
{
    static const auto bytes = test::readBytes (test::committedAudioFixture ("tone.aac"));
    return bytes;
}

struct Opened
{
    std::unique_ptr<CountingStream> stream;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::MemoryBlock block;
};

// Opens the bytes with the MPEG-4 audio reader; the stream stays ours to look at.
void open (Opened& opened, const Bytes& bytes, const CancelTest& isCancelled)
{
    opened.block = juce::MemoryBlock (bytes.data(), bytes.size());
    opened.stream = std::make_unique<CountingStream> (opened.block);
    FfmpegAudioFormat format ("MPEG-4 audio", { ".m4a", ".aac" }, isCancelled);
    opened.reader.reset (format.createReaderFor (opened.stream.get(), false));
    if (opened.reader != nullptr)
        opened.stream.release(); // the reader owns it now
}

juce::int64 bytesTaken (const Opened& opened)
{
    return opened.stream != nullptr ? opened.stream->taken
                                    : dynamic_cast<CountingStream&> (*opened.reader->input).taken;
}

// Frames that decode to no samples at all end the stream after about a second
// of them: raw AAC keeps the audio of the real frames before them, and an M4A
// of nothing else is refused as unreadable. Either way the decoding takes a
// small part of the file, where it used to decode every frame, and the count
// that opens the file and the read agree on where the audio ends. An M4A of
// 10 MB of such frames names more of them than the limits allow any track,
// and is refused for that before FFmpeg reads it.
TEST (FramesWithoutSamples, AStreamOfFramesWithoutSamplesEndsAfterAboutASecondOfThem)
{
    const juce::MemoryBlock toneBlock (tone().data(), tone().size());
    const auto toneAudio = decodeAudio (juce::File ("/nowhere/tone.aac"), toneBlock, {});

    enum class Outcome
    {
        keepsTheTone,
        unreadable,
        pastTheLimits
    };
    struct Case
    {
        const char* what;
        std::function<Bytes()> bytes;
        Outcome outcome;
    };
    const std::vector<Case> cases {
        { "10 MB of raw AAC whose real frames go on in end elements",
          [] { return test::adtsWithEmptyFramesAfter (tone(), craftedBytes); }, Outcome::keepsTheTone },
        { "an M4A of one-byte frames, about 350 s of them", [] { return test::m4aWithOneByteFrames (15000); },
          Outcome::unreadable },
        { "an M4A of 10 MB of one-byte frames", [] { return test::m4aWithOneByteFrames (craftedBytes); },
          Outcome::pastTheLimits },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = c.bytes();
        Opened opened;
        const auto failure = test::failureText ([&] { open (opened, bytes, {}); });
        EXPECT_LT (bytesTaken (opened), maxBytesTaken);
        if (c.outcome != Outcome::keepsTheTone)
        {
            EXPECT_EQ (failure, c.outcome == Outcome::pastTheLimits ? audioLimitsMessage : "");
            EXPECT_EQ (opened.reader, nullptr);
            continue;
        }
        ASSERT_EQ (failure, "");
        ASSERT_NE (opened.reader, nullptr);
        EXPECT_EQ (opened.reader->lengthInSamples, std::llround (toneAudio.durationSeconds * 44100.0));
        const auto audio = decodeAudio (*opened.reader, {});
        EXPECT_EQ (audio.durationSeconds, toneAudio.durationSeconds);
        EXPECT_EQ (audio.energy, toneAudio.energy);
        EXPECT_EQ (audio.mono, toneAudio.mono);
        EXPECT_LT (bytesTaken (opened), maxBytesTaken);
    }
}

// The cancellation is polled while the packets that give nothing are read, as
// it is between real frames: a cancel at the first poll after the real frames
// (or at the second of an M4A that holds none) ends the opening there.
TEST (FramesWithoutSamples, ACancelIsSeenWhileFramesWithoutSamplesAreRead)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int cancelAtPoll;
    };
    // tone.aac's 45 frames take three polls, one every 16 packets. The M4A
    // holds about 350 s of frames, within the limits.
    const std::vector<Case> cases {
        { "raw AAC whose real frames go on in end elements", test::adtsWithEmptyFramesAfter (tone(), craftedBytes), 4 },
        { "M4A of one-byte frames", test::m4aWithOneByteFrames (15000), 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int polls = 0;
        const CancelTest cancelling = [&polls, &c] { return ++polls >= c.cancelAtPoll; };
        Opened opened;
        const auto failure = test::failureText (
            [&]
            {
                open (opened, c.bytes, cancelling);
                if (opened.reader != nullptr)
                    decodeAudio (*opened.reader, cancelling);
            });
        EXPECT_EQ (failure, cancelledMessage);
        EXPECT_EQ (polls, c.cancelAtPoll);
        EXPECT_EQ (opened.reader, nullptr);
        EXPECT_LT (bytesTaken (opened), maxBytesTaken);
    }
}
} // namespace
} // namespace quorelle
