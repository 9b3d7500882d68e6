#include "engine/import/FlacFrameHeaders.h"
#include "engine/import/FlacFrameCount.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>

namespace quorelle
{
namespace
{
using test::Bytes;
using Layout = test::DenseFlacFrames;
using test::blockOf;

constexpr auto noLimit = std::int64_t { 1 } << 60;
constexpr std::int64_t denseFrameValues = test::denseFlacFrameSamples * 8;

test::Pcm twoTones (int channels)
{
    auto pcm = test::sine (440.0, 3.3, 44100.0, 0.25f, channels);
    test::addSine (pcm, 97.0, 0.25f);
    return pcm;
}

struct HeaderCase
{
    const char* what;
    std::function<Bytes()> bytes;
    std::int64_t sampleValues; // the frames' samples times their channels

    friend void PrintTo (const HeaderCase& c, std::ostream* out) { *out << c.what; }
};

class FlacFrameHeaders : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P (FlacFrameHeaders, AnnounceTheSamplesOfEveryFrameOnItsChannels)
{
    // Frames the decoder drops count as much as those it gives, and numbers
    // that skip ahead add nothing: only the frames' own samples.
    const auto& c = GetParam();
    EXPECT_EQ (flacHeaderSampleValuesUpTo (blockOf (c.bytes()), noLimit, {}), c.sampleValues);
}

Bytes damagedRender()
{
    auto flac = test::flacBytes (twoTones (2), 16);
    test::damageFlacFrame (flac, 3);
    test::damageFlacFrame (flac, 20);
    return flac;
}

INSTANTIATE_TEST_SUITE_P (
    Table, FlacFrameHeaders,
    ::testing::Values (
        HeaderCase { "StereoRenderOf16Bits", [] { return test::flacBytes (twoTones (2), 16); },
                     2 * twoTones (2).frames() },
        HeaderCase { "MonoRenderOf24Bits", [] { return test::flacBytes (twoTones (1), 24); }, twoTones (1).frames() },
        HeaderCase { "RenderWithDamagedFrames", damagedRender, 2 * twoTones (2).frames() },
        HeaderCase { "DenseFramesWhoseChecksumsFail",
                     [] { return test::denseFlac (8000, 300 * test::denseFlacFrameSamples, Layout::failing (300)); },
                     300 * denseFrameValues },
        HeaderCase { "DenseFramesThatOverflow",
                     []
                     { return test::denseFlac (8000, 300 * test::denseFlacFrameSamples, Layout::overflowing (300)); },
                     300 * denseFrameValues },
        HeaderCase { "FrameNumbersSkippingFiftyBlocks",
                     [] { return test::denseFlac (192000, 200 * 4096, Layout::skipping (4096, 51)); }, 200 * 4096 * 8 },
        HeaderCase { "SampleNumbersSkippingFiftyBlocks",
                     [] { return test::denseFlac (8000, 200 * 256, Layout::skipping (256, 51, true)); },
                     200 * 256 * 8 }),
    [] (const ::testing::TestParamInfo<HeaderCase>& param) { return param.param.what; });

TEST (FlacFrameHeaders, CountWhereverTheyLieAndOnlyWhereTheirChecksumHolds)
{
    // A header in the middle of other bytes counts as much as one in its
    // place; one whose CRC-8 fails does not count at all, as the decoder
    // takes it for no frame.
    const auto dense = test::denseFlac (8000, 2 * test::denseFlacFrameSamples);
    const auto offsets = test::flacFrameOffsets (dense);
    ASSERT_EQ (offsets.size(), 2u);
    Bytes strayHeader (dense.begin() + static_cast<std::ptrdiff_t> (offsets[0]),
                       dense.begin() + static_cast<std::ptrdiff_t> (offsets[0] + 8));
    strayHeader.insert (strayHeader.begin(), { 0x12, 0x34 });
    auto withStray = dense;
    withStray.insert (withStray.begin() + 20, strayHeader.begin(), strayHeader.end()); // inside the stream info
    EXPECT_EQ (flacHeaderSampleValuesUpTo (blockOf (withStray), noLimit, {}), 3 * denseFrameValues);

    auto badHeader = dense;
    badHeader[offsets[1] + 7] ^= 1; // the header's CRC-8
    EXPECT_EQ (flacHeaderSampleValuesUpTo (blockOf (badHeader), noLimit, {}), denseFrameValues);
}

TEST (FlacFrameHeaders, CountANumberAsLooselyAsTheDecoderReadsIt)
{
    // libFLAC takes a first byte of 10xxxxxx, which no coded number starts
    // with, as one of 110xxxxx: a frame numbered so is decoded, and counts.
    auto dense = test::denseFlac (8000, 3 * test::denseFlacFrameSamples);
    test::recodeFlacFrameNumber (dense, 1, { 0x80, 0x81 }); // frame 1, loosely
    const auto block = blockOf (dense);
    EXPECT_EQ (FlacFrameCount (block, {}).countUpTo (noLimit), 3 * test::denseFlacFrameSamples);
    EXPECT_EQ (flacHeaderSampleValuesUpTo (block, noLimit, {}), 3 * denseFrameValues);
}

TEST (FlacFrameHeaders, StopOnceTheSumIsPastTheLimitAndPollTheCancellation)
{
    // 30000 frames in 818 KiB, a poll of the cancellation every 64 KiB.
    const auto dense = test::denseFlac (8000, 30000 * test::denseFlacFrameSamples);
    const auto block = blockOf (dense);
    EXPECT_EQ (flacHeaderSampleValuesUpTo (block, 10 * denseFrameValues, {}), 11 * denseFrameValues);

    int polls = 0;
    const auto count = [&] { return flacHeaderSampleValuesUpTo (block, noLimit, [&polls] { return ++polls > 5; }); };
    EXPECT_EQ (test::failureText (count), cancelledMessage);
    EXPECT_EQ (polls, 6);
}

} // namespace
} // namespace quorelle
