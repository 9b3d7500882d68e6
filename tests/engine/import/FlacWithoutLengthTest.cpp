#include "engine/import/AudioDecoding.h"
#include "engine/import/DataEndReader.h"
#include "engine/import/FlacFrameCount.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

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

    int polls = 0;
    const auto failure =
        test::failureText ([&] { decodeAudio (flacFile, block, [&polls] { return ++polls >= cancelAtPoll; }); });
    EXPECT_EQ (failure, audioLimitsMessage);
    EXPECT_LT (polls, cancelAtPoll);
}

INSTANTIATE_TEST_SUITE_P (Table, DenseFlacWithoutLength,
                          ::testing::Values (DenseCase { "NoLengthAt192kHz", 192000, 0 },
                                             DenseCase { "NoLengthAt8kHz", 8000, 0 },
                                             DenseCase { "NoLengthAt384kHz", 384000, 0 },
                                             DenseCase { "ClaimOf2To32At192kHz", 192000, twoTo32 }),
                          [] (const ::testing::TestParamInfo<DenseCase>& param) { return param.param.what; });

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

} // namespace
} // namespace quorelle
