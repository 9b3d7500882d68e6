#include "engine/import/AudioDecoding.h"
#include "engine/import/DataEndReader.h"
#include "engine/import/FlacFrameCount.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/PolledDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace quorelle
{
namespace
{
using test::Bytes;

constexpr std::uint64_t twoTo32 = std::uint64_t { 1 } << 32;

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

const juce::File flacFile ("/nowhere/a.flac");

// A few seconds of a tone as JUCE's writer encodes it (4096 frames a block,
// the last one short), and the same file with its length taken out of the
// stream info.
const test::Pcm& tone()
{
    static const auto pcm = []
    {
        auto sine = test::sine (440.0, 3.3, 44100.0, 0.25f, 2);
        test::addSine (sine, 97.0, 0.25f);
        return sine;
    }();
    return pcm;
}

Bytes withoutLength (Bytes flac)
{
    test::claimFlacFrames (flac, 0);
    return flac;
}

TEST (FlacWithoutLength, SkimmingCountsTheFramesTheDecodingGives)
{
    // libFLAC's skip reads a frame's header and checks the frame without
    // making samples of it; the block size it keeps is that frame's.
    const auto toneBytes = withoutLength (test::flacBytes (tone(), 16));
    const auto dense = test::denseFlac (44100, 10 * test::denseFlacFrameSamples + 1234);
    for (const auto* bytes : { &toneBytes, &dense })
    {
        const auto block = blockOf (*bytes);
        FlacFrameCount decoded (block, {});
        FlacFrameCount skimmed (block, {});
        const auto all = decoded.countUpTo (std::int64_t { 1 } << 40);
        EXPECT_EQ (skimmed.skimUpTo (std::int64_t { 1 } << 40), all);
        EXPECT_EQ (skimmed.claimedFrames(), 0u);
        EXPECT_EQ (skimmed.sampleRate(), 44100u);
    }
    EXPECT_EQ (FlacFrameCount (blockOf (toneBytes), {}).skimUpTo (1 << 30), tone().frames());

    // It stops at the first frame that reaches the number asked for.
    const auto block = blockOf (dense);
    FlacFrameCount count (block, {});
    EXPECT_EQ (count.skimUpTo (test::denseFlacFrameSamples + 1), 2 * test::denseFlacFrameSamples);
    EXPECT_EQ (count.skimUpTo (3 * test::denseFlacFrameSamples), 3 * test::denseFlacFrameSamples);
}

struct DenseCase
{
    const char* what;
    std::uint32_t rateHz;
    std::uint64_t claimedFrames; // low 32 bits 0: JUCE's reader takes no length from them

    friend void PrintTo (const DenseCase& c, std::ostream* out) { *out << c.what; }
};

class DenseFlacWithoutLength : public ::testing::TestWithParam<DenseCase>
{
};

TEST_P (DenseFlacWithoutLength, IsRefusedByTheLimitsBeforeItIsDecoded)
{
    // Two MiB of frames that hold 65535 frames in at most 28 bytes: days of
    // audio at these rates, which JUCE's reader would decode whole to count
    // them, polling the cancellation once every 64 KiB it takes. The test
    // cancels at the second poll, a sixteenth of the way: refused there, the
    // import would have said "Cancelled". A rate beyond the limits is refused
    // whatever the length.
    const auto& c = GetParam();
    auto flac = test::denseFlac (c.rateHz, 80000 * test::denseFlacFrameSamples);
    test::claimFlacFrames (flac, c.claimedFrames);
    constexpr int cancelAtPoll = 2;
    ASSERT_GT (flac.size(), std::size_t { 16 } * cancelAtPoll * WatchedInputStream::pollBytes);
    const auto block = blockOf (flac);

    const auto decoding = test::decodeCancellingAtPoll (flacFile, block, cancelAtPoll);
    EXPECT_EQ (decoding.failure, audioLimitsMessage);
    EXPECT_LT (decoding.polls, cancelAtPoll);
}

INSTANTIATE_TEST_SUITE_P (Table, DenseFlacWithoutLength,
                          ::testing::Values (DenseCase { "NoLengthAt192kHz", 192000, 0 },
                                             DenseCase { "NoLengthAt8kHz", 8000, 0 },
                                             DenseCase { "NoLengthAt384kHz", 384000, 0 },
                                             DenseCase { "ClaimOf2To32At192kHz", 192000, twoTo32 }),
                          [] (const ::testing::TestParamInfo<DenseCase>& param) { return param.param.what; });

struct DamagedCase
{
    const char* what;
    std::uint32_t rateHz;
    std::int64_t sampleFrames; // what the frames hold
    test::DenseFlacFrames frames;

    friend void PrintTo (const DamagedCase& c, std::ostream* out) { *out << c.what; }
};

class DamagedFlacWithoutLength : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P (DamagedFlacWithoutLength, IsRefusedByTheLimitsBeforeItIsDecodedWhole)
{
    // Frames that skim as little or nothing (a skip reports neither a frame
    // whose checksum fails nor the silence the decoder fills into a gap in
    // the numbers) but that JUCE's reader would decode whole to count them,
    // polling the cancellation once every 64 KiB it takes. The test cancels at
    // the second poll: refused there, the import would have said "Cancelled".
    // Every checksum one bit off: the decoder decodes and drops each frame, so
    // the stream gives no sample (and, followed by good frames, only theirs).
    // Numbers that skip 50 blocks a frame: the decoder gives 51 blocks a
    // frame, 8700 s or 16320 s where the frames hold 170 s or 320 s.
    const auto& c = GetParam();
    const auto flac = test::denseFlac (c.rateHz, c.sampleFrames, c.frames);
    constexpr int cancelAtPoll = 2;
    constexpr std::size_t libFlacReadBytes = 8192; // what libFLAC asks for at a time
    ASSERT_GT (flac.size(), std::size_t { cancelAtPoll } * WatchedInputStream::pollBytes + libFlacReadBytes);
    const auto block = blockOf (flac);

    const auto decoding = test::decodeCancellingAtPoll (flacFile, block, cancelAtPoll);
    EXPECT_EQ (decoding.failure, audioLimitsMessage);
    EXPECT_LT (decoding.polls, cancelAtPoll);
}

constexpr std::int64_t denseFrames = 80000;
constexpr std::int64_t denseSamples = denseFrames * test::denseFlacFrameSamples;

using Layout = test::DenseFlacFrames;

INSTANTIATE_TEST_SUITE_P (
    Table, DamagedFlacWithoutLength,
    ::testing::Values (
        DamagedCase { "EveryChecksumFailsAt192kHz", 192000, denseSamples, Layout::failing (denseFrames) },
        DamagedCase { "EveryChecksumFailsAt8kHz", 8000, denseSamples, Layout::failing (denseFrames) },
        DamagedCase { "FailingFramesBeforeGoodOnes", 192000, denseSamples, Layout::failing (denseFrames - 100) },
        DamagedCase { "EveryFrameLosesItsSyncInItsLastSubframe", 192000, denseSamples, Layout::unsynced (denseFrames) },
        DamagedCase { "FrameNumbersSkipFiftyBlocks", 192000, 8000 * 4096, Layout::skipping (4096, 51) },
        DamagedCase { "SampleNumbersSkipFiftyBlocks", 8000, 10000 * 256, Layout::skipping (256, 51, true) }),
    [] (const ::testing::TestParamInfo<DamagedCase>& param) { return param.param.what; });

// Without a length, a decoding must count what the stream gives, and the
// decoder goes on through the frames it drops without giving a sample: past
// a few dropped frames the count goes on only where the frame headers bound
// what decoding them all costs (as a real file's do), so a thousand dense
// frames that fail their checksums before some good ones are refused, where
// they used to be decoded twice over (by the count and by JUCE's reader) and
// the good ones accepted; a few more than the few are counted whole.
TEST (FlacWithoutLength, AStreamThatDropsFramesByTheThousandIsRefusedAndOneThatDropsAFewIsRead)
{
    constexpr std::uint32_t rate = 8000;
    constexpr std::int64_t goodFrames = 40; // 327.7 s
    struct Case
    {
        int failingFrames;
        bool refused;
    };
    for (const auto& c : { Case { 1000, true }, Case { 65, false } })
    {
        SCOPED_TRACE (c.failingFrames);
        const auto flac = blockOf (test::denseFlac (rate, (c.failingFrames + goodFrames) * test::denseFlacFrameSamples,
                                                    Layout::failing (c.failingFrames)));
        const auto failure = test::failureText ([&] { decodeAudio (flacFile, flac, {}); });
        EXPECT_EQ (failure, c.refused ? audioLimitsMessage : "");
    }
}

TEST (FlacWithoutLength, DecodesUpToExactlySixMinutesAndRefusesOneFrameMore)
{
    constexpr std::uint32_t rate = 8000;
    constexpr std::int64_t sixMinutes = 360 * rate;
    const auto exact = blockOf (test::denseFlac (rate, sixMinutes));
    const auto audio = decodeAudio (flacFile, exact, {});
    EXPECT_EQ (audio.durationSeconds, 360.0);
    EXPECT_EQ (audio.channels, 8);

    const auto over = blockOf (test::denseFlac (rate, sixMinutes + 1));
    EXPECT_EQ (test::failureText ([&] { decodeAudio (flacFile, over, {}); }), audioLimitsMessage);
}

TEST (FlacWithoutLength, ARealRenderDecodesWholeAsWithItsLength)
{
    const auto flac = test::flacBytes (tone(), 16);
    const auto withLength = blockOf (flac);
    const auto without = blockOf (withoutLength (flac));
    ASSERT_NE (withLength, without);

    const auto expected = decodeAudio (flacFile, withLength, {});
    const auto audio = decodeAudio (flacFile, without, {});
    EXPECT_EQ (audio.durationSeconds, static_cast<double> (tone().frames()) / 44100.0);
    EXPECT_EQ (audio.durationSeconds, expected.durationSeconds);
    EXPECT_EQ (audio.energy, expected.energy);
    EXPECT_EQ (audio.mono, expected.mono);
}

juce::int64 lengthJuceCounts (const Bytes& flacWithoutLength)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return test::ownReader (formats, flacFile, blockOf (flacWithoutLength))->lengthInSamples;
}

TEST (FlacWithoutLength, TheLimitsSeeTheSamplesTheDecoderGives)
{
    // Not the frames' own samples: numbers that skip ahead give silence no
    // frame holds, and a frame dropped for its checksum at the start is not
    // given at all. Each stream gives exactly six minutes at 8 kHz, as JUCE's
    // reader counts it, and one sample more in its frames takes it past them.
    constexpr std::uint32_t rate = 8000;
    constexpr std::int64_t sixMinutes = 360 * rate;
    struct Stream
    {
        const char* what;
        std::int64_t sampleFrames;
        test::DenseFlacFrames frames;
    };
    // 313 frames of 4608 numbered 0, 2, ..., 624: 625 blocks given.
    auto firstDropped = Layout::failing (1);
    firstDropped.blockSize = 40000;
    const Stream givingSixMinutes[] = {
        { "frames skipping every other number", 313 * 4608, Layout::skipping (4608, 2) },
        { "a first frame dropped", sixMinutes + 40000, firstDropped },
    };
    for (const auto& stream : givingSixMinutes)
    {
        SCOPED_TRACE (stream.what);
        const auto exact = test::denseFlac (rate, stream.sampleFrames, stream.frames);
        ASSERT_EQ (lengthJuceCounts (exact), sixMinutes);
        EXPECT_EQ (test::failureText ([&] { decodeAudio (flacFile, blockOf (exact), {}); }), "");

        const auto over = test::denseFlac (rate, stream.sampleFrames + 1, stream.frames);
        EXPECT_EQ (test::failureText ([&] { decodeAudio (flacFile, blockOf (over), {}); }), audioLimitsMessage);
    }
}

TEST (FlacWithoutLength, ARealRenderWithADamagedFrameImportsAtTheLengthItsDecodingGives)
{
    // JUCE's reader counts what its decoder gives: a damaged frame between
    // others as silence, so the render imports whole, as the damaged file does
    // with its length; the first or the last not at all, so the render
    // imports that much shorter.
    const auto flac = test::flacBytes (tone(), 16);
    const auto lastFrame = test::flacFrameOffsets (flac).size() - 1;
    ASSERT_GT (lastFrame, 30u);
    for (const auto frame : { std::size_t { 0 }, std::size_t { 17 }, lastFrame })
    {
        SCOPED_TRACE (frame);
        auto damaged = flac;
        test::damageFlacFrame (damaged, frame);
        const auto without = withoutLength (damaged);
        const auto decodedLength = lengthJuceCounts (without);

        const auto audio = decodeAudio (flacFile, blockOf (without), {});
        EXPECT_EQ (audio.durationSeconds, static_cast<double> (decodedLength) / 44100.0);
        if (frame == 0 || frame == lastFrame)
        {
            EXPECT_LT (decodedLength, tone().frames());
            continue;
        }
        EXPECT_EQ (decodedLength, tone().frames());
        const auto withLength = decodeAudio (flacFile, blockOf (damaged), {});
        EXPECT_EQ (audio.durationSeconds, withLength.durationSeconds);
        EXPECT_EQ (audio.energy, withLength.energy);
        EXPECT_EQ (audio.mono, withLength.mono);
    }
}

} // namespace
} // namespace quorelle
